// The archive container of our writer: marker, main header and one file header per entry
// (HOST_OS 2, UNP_VER 20, folders with flags 0x80E0 and files with 0x8080), plus reading a
// folder tree from disk into entries.
#include "archive/RarWriter.h"

#include "archive/Crc32.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace voxra {
namespace {

// The seven bytes every archive opens with, copied to the front of the output before the main
// header.
constexpr uint8_t kMarker[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr uint16_t kFileFlags = 0x8080;   // data follows; 1024 KB dictionary
constexpr uint16_t kFolderFlags = 0x80E0; // data follows (none); folder
constexpr uint8_t kHostWin32 = 2;
constexpr uint8_t kUnpackVersion = 20;
// METHOD byte of a file header: 0x30 stores the bytes as they are, 0x33 marks a stream produced by
// PackRar20.
constexpr uint8_t kMethodStored = 0x30;
constexpr uint8_t kMethodNormal = 0x33;
// DOS attribute bits: 0x10 marks a directory entry, 0x20 sets the archive bit on files.
constexpr uint32_t kAttrFolder = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kDefaultDosTime = (1u << 21) | (1u << 16); // 1980-01-01 00:00:00

// Appends the low `bytes` bytes of v, least significant first; Put(out, 0x1234, 2) appends 0x34
// and then 0x12.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// HEAD_CRC covers the header from its type byte on.
void FinishHeader(std::vector<uint8_t>& out, size_t start)
{
    // Skips the two CRC bytes themselves, so it must run after the whole header, name included,
    // has been appended; only the low 16 bits are stored because HEAD_CRC is two bytes wide.
    uint32_t crc = Crc32(out.data() + start + 2, out.size() - start - 2);
    out[start] = static_cast<uint8_t>(crc);
    out[start + 1] = static_cast<uint8_t>(crc >> 8);
}

// Builds the key for duplicate checks: ASCII letters are upper-cased and both separators become
// '_', so "data/x" and "DATA\x" give the same key "DATA_X".
std::string Fold(const std::string& name)
{
    std::string f = name;
    for (char& c : f) {
        if (c == '\\' || c == '/')
            c = '_';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return f;
}

// Normalises separators to "\" and refuses names an extractor could not place safely.
bool CleanName(const std::string& in, std::string& out, std::string& error)
{
    out.clear();
    if (in.empty()) {
        error = "empty entry name";
        return false;
    }
    // HEAD_SIZE, the 32 fixed bytes plus the name, is a 16-bit field.
    if (in.size() > 0xFFFF - 32) {
        error = "entry name longer than 65503 bytes";
        return false;
    }
    if (in.find('\0') != std::string::npos) {
        error = "entry name with a zero byte";
        return false;
    }
    // Splits on either separator; the loop runs one step past the last separator so the final
    // component is checked too, and i = j + 1 ends it once j reaches in.size().
    size_t i = 0;
    bool firstPart = true;
    while (i <= in.size()) {
        size_t j = in.find_first_of("\\/", i);
        if (j == std::string::npos)
            j = in.size();
        std::string part = in.substr(i, j - i);
        // An empty part rejects leading, trailing or doubled separators ("/a", "a/", "a//b"); a
        // colon in the first part rejects drive-qualified names such as "C:x".
        if (part.empty() || part == "." || part == ".." || (firstPart && part.find(':') != std::string::npos)) {
            error = "unsafe or malformed entry name \"" + in + "\"";
            return false;
        }
        // Rebuilds the name with "\" only, so "Data/Scene.xml" comes out as "Data\Scene.xml".
        if (!firstPart)
            out += '\\';
        out += part;
        firstPart = false;
        i = j + 1;
    }
    return true;
}

// Writes one file header of type 0x74: a zero CRC placeholder, the 32 fixed bytes, then the name,
// and finally patches the CRC over them.
void AppendEntry(std::vector<uint8_t>& out, const std::string& name, uint16_t flags, uint32_t packSize,
                 uint32_t unpSize, uint32_t crc, uint32_t dosTime, uint8_t method, uint32_t attr)
{
    size_t start = out.size();
    Put(out, 0, 2);
    out.push_back(0x74);
    Put(out, flags, 2);
    // HEAD_SIZE counts the fixed 32 bytes plus the name; CleanName keeps this sum within 16 bits.
    Put(out, static_cast<uint32_t>(32 + name.size()), 2);
    Put(out, packSize, 4);
    Put(out, unpSize, 4);
    out.push_back(kHostWin32);
    Put(out, crc, 4);
    // A zero time is replaced by the default so no header carries an all-zero FTIME.
    Put(out, dosTime ? dosTime : kDefaultDosTime, 4);
    out.push_back(kUnpackVersion);
    out.push_back(method);
    Put(out, static_cast<uint32_t>(name.size()), 2);
    Put(out, attr, 4);
    out.insert(out.end(), name.begin(), name.end());
    FinishHeader(out, start);
}

} // namespace

// Packs local time into FTIME: years since 1980 in bits 25-31, month in 21-24, day in 16-20, hour
// in 11-15, minute in 5-10 and halved seconds in 0-4, so 45 seconds are stored as 22.
uint32_t DosTimeFromUnix(int64_t unixSeconds)
{
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // A failed conversion, or a time before 1980, cannot be expressed and falls back to the
    // default.
    if (!localtime_r(&t, &tm) || tm.tm_year < 80)
        return kDefaultDosTime;
    // Seven year bits hold at most 127 years past 1980; later times are clamped to that year
    // rather than wrapping.
    if (tm.tm_year > 80 + 127)
        tm.tm_year = 80 + 127;
    return static_cast<uint32_t>(tm.tm_year - 80) << 25 | static_cast<uint32_t>(tm.tm_mon + 1) << 21 |
           static_cast<uint32_t>(tm.tm_mday) << 16 | static_cast<uint32_t>(tm.tm_hour) << 11 |
           static_cast<uint32_t>(tm.tm_min) << 5 | static_cast<uint32_t>(tm.tm_sec / 2);
}

bool WriteRarArchive(const std::vector<RarEntry>& entries, const RarWriteOptions& options,
                     std::vector<uint8_t>& out, std::string& error)
{
    struct Folder {
        std::string name;
        uint32_t dosTime;
    };
    std::vector<Folder> folders;
    std::vector<std::pair<std::string, const RarEntry*>> files;
    // seen holds the Fold keys of files and folderSeen those of folders, so that no name can be
    // both.
    std::set<std::string> seen, folderSeen;

    // Adds a folder once per Fold key; a repeated folder, whether given or implied, keeps the
    // first spelling and time.
    auto addFolder = [&](const std::string& name, uint32_t dosTime) {
        std::string key = Fold(name);
        if (folderSeen.insert(key).second)
            folders.push_back({name, dosTime});
    };
    for (const RarEntry& e : entries) {
        std::string name;
        if (!CleanName(e.name, name, error))
            return false;
        if (e.folder) {
            // A folder may not reuse the name of a file listed before it; a file listed after it
            // is caught by the folderSeen test below.
            if (seen.count(Fold(name))) {
                error = "duplicate entry name \"" + name + "\"";
                return false;
            }
            addFolder(name, e.dosTime);
            continue;
        }
        // PACK_SIZE and UNP_SIZE are 32-bit fields.
        if (e.bytes.size() > UINT32_MAX) {
            error = "\"" + name + "\" is larger than 4 GB";
            return false;
        }
        if (!seen.insert(Fold(name)).second || folderSeen.count(Fold(name))) {
            error = "duplicate entry name \"" + name + "\"";
            return false;
        }
        files.emplace_back(name, &e);
    }
    // Parent folders implied by file and folder names, parents before children.
    std::vector<Folder> implied;
    // Walks every "\" in the name from the left, so "a\b\c" adds "a" and then "a\b", parents ahead
    // of children; implied folders get dosTime 0 and thus the default time.
    auto imply = [&](const std::string& name) {
        for (size_t p = name.find('\\'); p != std::string::npos; p = name.find('\\', p + 1)) {
            std::string parent = name.substr(0, p);
            // A file named like a parent folder ("a" beside "a\b") is refused.
            if (seen.count(Fold(parent))) {
                error = "\"" + parent + "\" is both a file and a folder";
                return false;
            }
            addFolder(parent, 0);
        }
        return true;
    };
    // Bounded by the count before implying, so folders that imply appends are not walked again;
    // their own parents were added along with them.
    size_t given = folders.size();
    for (size_t i = 0; i < given; ++i)
        if (!imply(folders[i].name))
            return false;
    for (const auto& f : files)
        if (!imply(f.first))
            return false;

    // Main header of type 0x73 with HEAD_SIZE 13: two CRC bytes, the type, two flag bytes, two
    // size bytes and six reserved bytes.
    out.assign(kMarker, kMarker + sizeof kMarker);
    size_t start = out.size();
    Put(out, 0, 2);
    out.push_back(0x73);
    Put(out, 0, 2);  // not solid, no comment, no lock
    Put(out, 13, 2);
    Put(out, 0, 2);  // Reserved1
    Put(out, 0, 4);  // Reserved2
    FinishHeader(out, start);

    for (const Folder& f : folders)
        AppendEntry(out, f.name, kFolderFlags, 0, 0, 0, f.dosTime, kMethodStored, kAttrFolder);
    for (const auto& [name, e] : files) {
        const std::vector<uint8_t>& bytes = e->bytes;
        uint32_t size = static_cast<uint32_t>(bytes.size());
        // The CRC always covers the unpacked bytes, whichever body is written.
        uint32_t crc = Crc32(bytes.data(), bytes.size());
        std::vector<uint8_t> packed;
        // Empty files skip the packer; a packed body is kept only when strictly smaller than the
        // original, otherwise the file is stored with method 0x30.
        if (options.compress && size > 0)
            packed = PackRar20(bytes.data(), bytes.size());
        bool compressed = !packed.empty() && packed.size() < bytes.size();
        const std::vector<uint8_t>& body = compressed ? packed : bytes;
        AppendEntry(out, name, kFileFlags, static_cast<uint32_t>(body.size()), size, crc, e->dosTime,
                    compressed ? kMethodNormal : kMethodStored, kAttrArchive);
        out.insert(out.end(), body.begin(), body.end());
        // Checked after each appended file, stopping the build once the archive passes UINT32_MAX
        // bytes.
        if (out.size() > UINT32_MAX) {
            error = "archive larger than 4 GB";
            return false;
        }
    }
    return true;
}

bool WriteRarArchiveFile(const std::string& path, const std::vector<RarEntry>& entries,
                         const RarWriteOptions& options, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!WriteRarArchive(entries, options, bytes, error))
        return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // fclose is checked as well as fwrite, because buffered bytes may only fail to reach the file
    // when it is closed.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        error = path + ": write failed";
    return ok;
}

bool CollectArchiveTree(const std::string& dir, std::vector<RarEntry>& entries, std::string& error,
                        std::vector<std::string>* skipped)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Resolves dir to an absolute path without requiring every component to exist; anything that
    // is not then a directory is refused.
    fs::path root = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    if (ec || !fs::is_directory(root, ec)) {
        error = dir + ": not a folder";
        return false;
    }
    // The folder's own last component prefixes every entry name; a root such as "/" has none and
    // is refused.
    std::string top = root.filename().string();
    if (top.empty()) {
        error = dir + ": the folder needs a name to be stored under";
        return false;
    }
    struct Item {
        std::string name;
        fs::path path;
        bool folder;
    };
    std::vector<Item> items;
    // With directory_options::none the walk does not descend through symbolic links to folders.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    if (ec) {
        error = dir + ": " + ec.message();
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            error = dir + ": " + ec.message();
            return false;
        }
        const fs::directory_entry& de = *it;
        // Entry names are "<top>\<path relative to root>", with every '/' turned into '\'.
        std::string rel = top + "\\" + de.path().lexically_relative(root).string();
        std::replace(rel.begin(), rel.end(), '/', '\\');
        // symlink_status does not follow links, so only real folders count as folders; status does
        // follow them, so a link to a regular file is taken as a file, while links to folders and
        // special files fall through to the skipped branch.
        fs::file_status ls = de.symlink_status(ec);
        fs::file_status st = de.status(ec);
        if (fs::is_directory(ls)) {
            items.push_back({rel, de.path(), true});
        } else if (fs::is_regular_file(st)) {
            items.push_back({rel, de.path(), false});
        } else if (skipped) {
            skipped->push_back(de.path().string());
        }
    }
    // Plain string order puts every folder ahead of anything inside it, since a name sorts before
    // any longer name it prefixes.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });

    entries.clear();
    // The top folder comes first; DosTimeFromUnix(0) lies before 1980 and yields the default time,
    // which stays when stat fails.
    entries.push_back(RarEntry{top, {}, true, DosTimeFromUnix(0)});
    struct stat rs {};
    if (::stat(root.c_str(), &rs) == 0)
        entries.back().dosTime = DosTimeFromUnix(rs.st_mtime);
    for (const Item& item : items) {
        RarEntry e;
        e.name = item.name;
        e.folder = item.folder;
        struct stat s {};
        // stat follows links, so a linked file gets its target's modification time.
        if (::stat(item.path.c_str(), &s) == 0)
            e.dosTime = DosTimeFromUnix(s.st_mtime);
        if (!item.folder) {
            std::ifstream in(item.path, std::ios::binary);
            if (!in) {
                error = item.path.string() + ": cannot read";
                return false;
            }
            in.seekg(0, std::ios::end);
            // tellg gives -1 on failure, which is clamped to an empty buffer, so such a file is
            // stored empty.
            std::streamoff n = in.tellg();
            in.seekg(0);
            e.bytes.resize(static_cast<size_t>(std::max<std::streamoff>(n, 0)));
            if (n > 0 && !in.read(reinterpret_cast<char*>(e.bytes.data()), n)) {
                error = item.path.string() + ": read failed";
                return false;
            }
        }
        entries.push_back(std::move(e));
    }
    return true;
}

} // namespace voxra

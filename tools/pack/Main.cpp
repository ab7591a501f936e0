// voxra-pack: lists, extracts and creates media archives (RAR 2.0) and moves them in and out
// of our executables as the "MediaData" resource. Extraction gives each entry exactly what
// GetArchivedFile gives the screensaver, read in one walk of the archive.
#include "archive/MediaArchive.h"
#include "archive/RarWriter.h"
#include "core/FileIO.h"
#include "platform/Resources.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using namespace voxra;

// LoadArchive, Embed and Dump all find the archive by this resource type together with id 455. An
// executable whose archive sits under any other type or id is read by LoadArchive as a plain file.
constexpr const char* kResourceType = "MediaData";
constexpr uint32_t kResourceId = 455;

// Printed to stdout with status 0 for the help commands, and to stderr with status 2 for any
// argument list main does not recognise.
const char kUsage[] =
    "usage: voxra-pack COMMAND ...\n"
    "\n"
    "  list ARCHIVE                 one line per entry: name, unpacked and packed size,\n"
    "                               method, CRC-32 (folders end with \"\\\"; control bytes\n"
    "                               in names show as \\xHH)\n"
    "  extract ARCHIVE DIR          write every entry below DIR; damaged entries are named\n"
    "                               on stderr and make the exit status 1\n"
    "  create ARCHIVE DIR [--store] pack the tree of DIR under its own folder name\n"
    "                               (e.g. \"Data\\...\"); --store writes every file uncompressed\n"
    "  embed EXECUTABLE ARCHIVE OUT copy EXECUTABLE to OUT with ARCHIVE as its MediaData\n"
    "                               resource (id 455), replacing any earlier one\n"
    "  dump EXECUTABLE ARCHIVE      write the MediaData resource of EXECUTABLE to ARCHIVE\n"
    "\n"
    "An ARCHIVE that is read may also be an executable carrying the resource. A file that is\n"
    "no archive, or an archive cut short or broken so that entries are lost, is an error\n"
    "(exit status 1): list and extract still show or write the entries before the damage.\n";

bool ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::string error;
    // ReadWholeFile writes its own message into error, which is printed here with the tool's
    // prefix.
    if (ReadWholeFile(path, out, error))
        return true;
    std::fprintf(stderr, "voxra-pack: %s\n", error.c_str());
    return false;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "voxra-pack: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes the stdio buffer, so a write error can first show up here. Closing before
    // testing ok also closes the file when fwrite already fell short.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "voxra-pack: %s: write failed\n", path.c_str());
    return ok;
}

// The archive bytes of a file that is either an archive or an executable carrying one.
bool LoadArchive(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> file;
    if (!ReadFile(path, file))
        return false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    // If the file carries the MediaData resource, only those bytes are taken. Otherwise the whole
    // file is treated as the archive, and ListArchivedFiles decides later whether it is one.
    if (platform::FindResourceInImage(file.data(), file.size(), kResourceType, kResourceId, &data, &size))
        bytes.assign(data, data + size);
    else
        bytes = std::move(file);
    // View passes the size as uint32_t. Refusing larger input here keeps that cast from dropping
    // the high bits.
    if (bytes.size() > UINT32_MAX) {
        std::fprintf(stderr, "voxra-pack: %s: archive larger than 4 GB\n", path.c_str());
        return false;
    }
    return true;
}

MediaArchive View(const std::vector<uint8_t>& bytes)
{
    // The size cast cannot lose bits for vectors that came from LoadArchive, which refuses
    // anything above UINT32_MAX.
    return MediaArchive{bytes.data(), static_cast<uint32_t>(bytes.size())};
}

// Stored names are bytes from the archive. Control bytes, and bytes a terminal could take for
// one (C1 controls, broken UTF-8), are shown as \xHH so no name can move the cursor, change
// the terminal's state or fake a line of output.
std::string Printable(const char* name)
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(name ? name : "");
    while (*p) {
        unsigned c = *p;
        // The length of the UTF-8 sequence this byte starts (0: it starts none).
        size_t length = c < 0x80                   ? 1
                        : (c >= 0xC2 && c <= 0xDF) ? 2
                        : (c & 0xF0) == 0xE0       ? 3
                        : (c >= 0xF0 && c <= 0xF4) ? 4
                                                   : 0;
        bool ok = length > 0;
        // Example: C3 A9 has length 2 and a valid continuation, so both bytes are copied. C3
        // followed by the terminating zero fails here, so the read never passes the end.
        for (size_t i = 1; ok && i < length; ++i)
            ok = (p[i] & 0xC0) == 0x80; // stops at the terminating zero too
        // Tab, newline, escape and DEL are all escaped even though they are valid one-byte UTF-8.
        if (length == 1 && (c < 0x20 || c == 0x7F))
            ok = false;
        // U+0080–U+009F, the C1 controls, are encoded as C2 80 to C2 9F, so a C2 lead below A0 is
        // escaped.
        if (length == 2 && c == 0xC2 && p[1] < 0xA0)
            ok = false;
        if (ok) {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
        } else {
            // "\xHH" plus its terminating zero needs 5 bytes. Only the lead byte is escaped, and
            // the bytes after it are judged afresh on the next pass.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
            ++p;
        }
    }
    return out;
}

// One line on why the listing is not the whole archive; `listed` entries were read before the
// walk stopped and `last` is the last of them.
std::string WalkProblem(const ArchiveWalkStatus& s, int listed, const ArchiveEntryInfo* last, size_t dataSize)
{
    auto at = [&](uint64_t offset) { return " at offset " + std::to_string(offset); };
    std::string entries = std::to_string(listed) + (listed == 1 ? " entry" : " entries");
    std::string found = std::to_string(s.unreached) + (s.unreached == 1 ? " entry" : " entries") + " found after it";
    std::string cutEntry;
    // The entry is named only when the walk reports that the last listed entry itself was cut and
    // such an entry exists. Otherwise the message speaks of "a block".
    if (s.lastCut && last)
        cutEntry = "entry " + std::to_string(listed) + " (" + Printable(last->name) + ")";
    switch (s.end) {
    case ArchiveWalkEnd::Complete:
        return {};
    case ArchiveWalkEnd::NoMarker:
        // A zero-length file gets its own wording, because "no RAR marker" would be misleading
        // there.
        if (dataSize == 0)
            return "empty file, not an archive";
        return "not an archive (no RAR marker at the start)";
    case ArchiveWalkEnd::BadMainHeader:
        return "damaged archive: its main header (the first block) is cut off, of the wrong type or fails its CRC";
    case ArchiveWalkEnd::CutHeader:
    case ArchiveWalkEnd::CutData: {
        std::string part = s.end == ArchiveWalkEnd::CutHeader ? "header" : "data";
        // Example: listed 3, unreached 2, CutData, no lastCut gives "the archive ends inside the
        // data of a block at offset N after 3 entries, so the 2 entries found after it are lost".
        if (!cutEntry.empty())
            return "the archive ends inside the " + part + " of " + cutEntry + at(s.offset) + ", so it and " +
                   (s.unreached ? "the " + found : "any entries after it") + " are lost";
        return "the archive ends inside the " + part + " of a block" + at(s.offset) + " after " + entries + ", so " +
               (s.unreached ? "the " + found : "any entries after it") + " are lost";
    }
    case ArchiveWalkEnd::BadHeader:
        return "damaged block header" + at(s.offset) + " after " + entries + ": the walk stops there" +
               (s.unreached ? ", and the " + found + " are lost" : "");
    case ArchiveWalkEnd::SubBlock:
        return "a sub-block" + at(s.offset) + " ends the walk after " + entries +
               (s.unreached ? ", and the " + found + " cannot be read" : "");
    case ArchiveWalkEnd::NoMemory:
        return "out of memory after listing " + entries;
    }
    // Reached only for a status value that no case above handles.
    return "unreadable archive";
}

const ArchiveEntryInfo* LastEntry(const ArchiveEntryInfo* list)
{
    // Follows the singly linked list to its tail. It yields null for an empty list.
    while (list && list->next)
        list = list->next;
    return list;
}

int List(const std::string& archivePath)
{
    std::vector<uint8_t> bytes;
    if (!LoadArchive(archivePath, bytes))
        return 1;
    ArchiveEntryInfo* list = nullptr;
    ArchiveWalkStatus status;
    int listed = ListArchivedFiles(View(bytes), &list, &status);
    // Entries are printed only when the data is an archive at all. For a broken one, those read
    // before the damage still appear.
    if (!status.NotAnArchive())
        for (ArchiveEntryInfo* e = list; e; e = e->next)
            std::printf("%s%s\t%u\t%u\t0x%02X\t%08x\n", Printable(e->name).c_str(), IsFolderEntry(*e) ? "\\" : "",
                        e->unpSize, e->packSize, e->method, e->fileCrc);
    bool whole = status.Whole();
    if (!whole) {
        // Flushing stdout first makes the problem line come after the listing when both streams go
        // to the same terminal or file.
        std::fflush(stdout);
        std::fprintf(stderr, "voxra-pack: %s: %s\n", archivePath.c_str(),
                     WalkProblem(status, listed, LastEntry(list), bytes.size()).c_str());
    }
    // Freed only after WalkProblem, because the message reads the last entry's name from the list.
    FreeArchiveList(list);
    return whole ? 0 : 1;
}

// Splits an archive name into path parts, refusing anything that could leave the target
// folder: absolute names, drive letters, "." and ".." parts.
bool SafeParts(const char* name, std::vector<std::string>& parts)
{
    parts.clear();
    std::string s(name);
    // Rejects an empty name and a leading separator, which would make an absolute path.
    if (s.empty() || s[0] == '\\' || s[0] == '/')
        return false;
    size_t i = 0;
    // The loop runs up to and including s.size(), so a trailing separator ends with one empty
    // final part, which is dropped. Example: "Data\\\\img.jpg" gives {"Data", "img.jpg"},
    // "a\\..\\b" is refused, and "C:\\x" is refused by the colon test, which applies only to the
    // first part.
    while (i <= s.size()) {
        size_t j = s.find_first_of("\\/", i);
        if (j == std::string::npos)
            j = s.size();
        std::string part = s.substr(i, j - i);
        if (part == "." || part == ".." || (parts.empty() && part.find(':') != std::string::npos))
            return false;
        if (!part.empty())
            parts.push_back(part);
        i = j + 1;
    }
    return !parts.empty();
}

// Creates (or enters) one folder level below `dirFd` without following symbolic links, so a
// link planted inside DIR cannot redirect the extraction. Returns the new descriptor or -1.
int EnterFolder(int dirFd, const std::string& part)
{
    // An existing entry is accepted here. The openat below then fails with O_DIRECTORY |
    // O_NOFOLLOW if that entry is a link or not a folder.
    if (::mkdirat(dirFd, part.c_str(), 0777) != 0 && errno != EEXIST)
        return -1;
    return ::openat(dirFd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool WriteBelow(int rootFd, const std::vector<std::string>& parts, bool folder, const uint8_t* data,
                size_t size, std::string& error)
{
    // Works on a duplicate because the loop closes each parent descriptor as it descends. That way
    // rootFd stays open for the following entries.
    int fd = ::dup(rootFd);
    // A folder entry creates all its parts, while a file creates all but the last. SafeParts
    // guarantees at least one part, so size() - 1 cannot wrap.
    size_t folders = folder ? parts.size() : parts.size() - 1;
    for (size_t i = 0; i < folders && fd >= 0; ++i) {
        int next = EnterFolder(fd, parts[i]);
        ::close(fd);
        fd = next;
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = true;
    if (!folder) {
        // O_NOFOLLOW refuses a link at the final name instead of writing through it. O_TRUNC
        // replaces any existing file's contents.
        int out = ::openat(fd, parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (out < 0) {
            error = std::strerror(errno);
            ok = false;
        } else {
            size_t done = 0;
            // Loops over short writes and retries on EINTR. A zero return counts as failure, so
            // the loop cannot spin forever.
            while (ok && done < size) {
                ssize_t n = ::write(out, data + done, size - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    error = "write failed";
                    ok = false;
                } else {
                    done += static_cast<size_t>(n);
                }
            }
            // A failing close also fails the entry, because buffered data can be rejected at that
            // point.
            ok = ::close(out) == 0 && ok;
        }
    }
    ::close(fd);
    return ok;
}

int Extract(const std::string& archivePath, const std::string& dir)
{
    std::vector<uint8_t> bytes;
    if (!LoadArchive(archivePath, bytes))
        return 1;
    MediaArchive archive = View(bytes);
    ArchiveEntryInfo* list = nullptr;
    ArchiveWalkStatus status;
    int listed = ListArchivedFiles(archive, &list, &status);
    // Built before the list is freed, because it reads the last entry's name.
    std::string problem = WalkProblem(status, listed, LastEntry(list), bytes.size());
    // Nothing of a file that is no archive is written, not even the folder.
    if (status.NotAnArchive()) {
        std::fprintf(stderr, "voxra-pack: %s: %s\n", archivePath.c_str(), problem.c_str());
        FreeArchiveList(list);
        return 1;
    }
    int rootFd = -1;
    // An existing DIR is accepted. Only the levels below it are entered with EnterFolder's link
    // checks.
    if (::mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST)
        rootFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        std::fprintf(stderr, "voxra-pack: %s: %s\n", dir.c_str(), std::strerror(errno));
        FreeArchiveList(list);
        return 1;
    }
    // The reader walks the same chain as the listing, so its entries come in the same order.
    ArchiveFileReader reader(archive);
    // First entry under each lookup key, and first file: a lookup answers a name with the
    // first entry of its key, and two folders of one name are one folder.
    std::unordered_map<std::string, const ArchiveEntryInfo*> firstEntry, firstFile;
    int failures = 0;
    // The list and the reader move together. Every continue still runs reader.Next() in the
    // condition, so a skipped entry never puts the two out of step.
    for (ArchiveEntryInfo* e = list; e && reader.Next(); e = e->next) {
        std::string name = Printable(e->name);
        bool folder = IsFolderEntry(*e);
        std::string key = ArchiveNameKey(e->name);
        // A file is refused after any earlier entry with its key. A folder is refused only after
        // an earlier file, so repeated folders merge into one. The entry is recorded before the
        // SafeParts check, so even an unsafe entry shadows the entries after it with its key.
        const auto& earlier = folder ? firstFile : firstEntry;
        auto it = earlier.find(key);
        const ArchiveEntryInfo* shadow = it == earlier.end() ? nullptr : it->second;
        firstEntry.try_emplace(key, e);
        if (!folder)
            firstFile.try_emplace(key, e);

        std::vector<std::string> parts;
        if (!SafeParts(e->name, parts)) {
            std::fprintf(stderr, "error: %s: unsafe name, not extracted\n", name.c_str());
            ++failures;
            continue;
        }
        // Lookups are by name, so an entry whose name an earlier one already answers could only
        // be written with the earlier entry's bytes.
        if (shadow) {
            std::fprintf(stderr, "error: %s: the earlier entry %s has the same name to a lookup, not extracted\n",
                         name.c_str(), Printable(shadow->name).c_str());
            ++failures;
            continue;
        }
        uint8_t* data = nullptr;
        uint32_t size = 0;
        // A damaged entry is counted and skipped. The next iteration still advances the reader
        // past it.
        if (!reader.Read(&data, &size)) {
            std::fprintf(stderr, "error: %s: damaged or unsupported entry, not extracted\n", name.c_str());
            ++failures;
            continue;
        }
        std::string error;
        if (!WriteBelow(rootFd, parts, folder, data, size, error)) {
            std::fprintf(stderr, "error: %s: %s\n", name.c_str(), error.c_str());
            ++failures;
        }
        // The entry's buffer is released whether or not the write succeeded.
        std::free(data);
    }
    FreeArchiveList(list);
    ::close(rootFd);
    // A walk that stopped early is reported after everything readable was written, and it alone
    // makes the status 1.
    if (!status.Whole()) {
        std::fprintf(stderr, "voxra-pack: %s: %s\n", archivePath.c_str(), problem.c_str());
        ++failures;
    }
    return failures ? 1 : 0;
}

int Create(const std::string& archivePath, const std::string& dir, bool store)
{
    std::vector<RarEntry> entries;
    std::vector<std::string> skipped;
    std::string error;
    // Entries that are neither files nor folders land in skipped. They are reported, but only a
    // failure of the collection itself stops the command.
    if (!CollectArchiveTree(dir, entries, error, &skipped)) {
        std::fprintf(stderr, "voxra-pack: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& s : skipped)
        std::fprintf(stderr, "voxra-pack: %s: not a file or folder, left out\n", s.c_str());
    RarWriteOptions options;
    options.compress = !store;
    if (!WriteRarArchiveFile(archivePath, entries, options, error)) {
        std::fprintf(stderr, "voxra-pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Embed(const std::string& exe, const std::string& archivePath, const std::string& out)
{
    std::vector<uint8_t> bytes;
    if (!LoadArchive(archivePath, bytes))
        return 1;
    // LoadArchive may have pulled the bytes from an executable's resource. This test then requires
    // that they start with the RAR marker before they are embedded again.
    if (bytes.size() < 7 || std::memcmp(bytes.data(), "Rar!\x1A\x07\x00", 7) != 0) {
        std::fprintf(stderr, "voxra-pack: %s: not a RAR archive\n", archivePath.c_str());
        return 1;
    }
    std::string error;
    if (!platform::WriteResource(exe, out, kResourceType, kResourceId, bytes.data(), bytes.size(), error)) {
        std::fprintf(stderr, "voxra-pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Dump(const std::string& exe, const std::string& archivePath)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // Unlike LoadArchive, this fails when the executable has no MediaData resource, instead of
    // copying the file.
    if (!platform::ReadExecutableResource(exe, kResourceType, kResourceId, bytes, error)) {
        std::fprintf(stderr, "voxra-pack: %s\n", error.c_str());
        return 1;
    }
    return WriteFile(archivePath, bytes) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status: 2 for a usage error, 0 for help, otherwise whatever the command returns.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& cmd = args[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cmd == "list" && args.size() == 2)
        return List(args[1]);
    if (cmd == "extract" && args.size() == 3)
        return Extract(args[1], args[2]);
    // --store is accepted only as the fourth argument, so "create A D" packs compressed.
    if (cmd == "create" && (args.size() == 3 || (args.size() == 4 && args[3] == "--store")))
        return Create(args[1], args[2], args.size() == 4);
    if (cmd == "embed" && args.size() == 4)
        return Embed(args[1], args[2], args[3]);
    if (cmd == "dump" && args.size() == 3)
        return Dump(args[1], args[2]);
    std::fputs(kUsage, stderr);
    return 2;
}

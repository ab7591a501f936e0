// voxra-pack: lists, extracts and creates media archives (RAR 2.0) and moves them in and out
// of our executables as the "MediaData" resource. Extraction goes through GetArchivedFile,
// exactly as the screensaver reads its data.
#include "archive/MediaArchive.h"
#include "archive/RarWriter.h"
#include "platform/Resources.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace voxra;

constexpr const char* kResourceType = "MediaData";
constexpr uint32_t kResourceId = 455;

const char kUsage[] =
    "usage: voxra-pack COMMAND ...\n"
    "\n"
    "  list ARCHIVE                 one line per entry: name, unpacked and packed size,\n"
    "                               method, CRC-32 (folders end with \"\\\")\n"
    "  extract ARCHIVE DIR          write every entry below DIR; damaged entries are named\n"
    "                               on stderr and make the exit status 1\n"
    "  create ARCHIVE DIR [--store] pack the tree of DIR under its own folder name\n"
    "                               (e.g. \"Data\\...\"); --store writes every file uncompressed\n"
    "  embed EXECUTABLE ARCHIVE OUT copy EXECUTABLE to OUT with ARCHIVE as its MediaData\n"
    "                               resource (id 455), replacing any earlier one\n"
    "  dump EXECUTABLE ARCHIVE      write the MediaData resource of EXECUTABLE to ARCHIVE\n"
    "\n"
    "An ARCHIVE that is read may also be an executable carrying the resource.\n";

bool ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "voxra-pack: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    out.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok)
        std::fprintf(stderr, "voxra-pack: %s: read failed\n", path.c_str());
    return ok;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "voxra-pack: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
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
    if (platform::FindResourceInImage(file.data(), file.size(), kResourceType, kResourceId, &data, &size))
        bytes.assign(data, data + size);
    else
        bytes = std::move(file);
    if (bytes.size() > UINT32_MAX) {
        std::fprintf(stderr, "voxra-pack: %s: archive larger than 4 GB\n", path.c_str());
        return false;
    }
    return true;
}

MediaArchive View(const std::vector<uint8_t>& bytes)
{
    return MediaArchive{bytes.data(), static_cast<uint32_t>(bytes.size())};
}

int List(const std::string& archivePath)
{
    std::vector<uint8_t> bytes;
    if (!LoadArchive(archivePath, bytes))
        return 1;
    ArchiveEntryInfo* list = nullptr;
    ListArchivedFiles(View(bytes), &list);
    for (ArchiveEntryInfo* e = list; e; e = e->next)
        std::printf("%s%s\t%u\t%u\t0x%02X\t%08x\n", e->name, IsFolderEntry(*e) ? "\\" : "", e->unpSize,
                    e->packSize, e->method, e->fileCrc);
    FreeArchiveList(list);
    return 0;
}

// Splits an archive name into path parts, refusing anything that could leave the target
// folder: absolute names, drive letters, "." and ".." parts.
bool SafeParts(const char* name, std::vector<std::string>& parts)
{
    parts.clear();
    std::string s(name);
    if (s.empty() || s[0] == '\\' || s[0] == '/')
        return false;
    size_t i = 0;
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
    if (::mkdirat(dirFd, part.c_str(), 0777) != 0 && errno != EEXIST)
        return -1;
    return ::openat(dirFd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool WriteBelow(int rootFd, const std::vector<std::string>& parts, bool folder, const uint8_t* data,
                size_t size, std::string& error)
{
    int fd = ::dup(rootFd);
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
        int out = ::openat(fd, parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (out < 0) {
            error = std::strerror(errno);
            ok = false;
        } else {
            size_t done = 0;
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
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "voxra-pack: %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    int rootFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        std::fprintf(stderr, "voxra-pack: %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    MediaArchive archive = View(bytes);
    ArchiveEntryInfo* list = nullptr;
    ListArchivedFiles(archive, &list);
    int failures = 0;
    for (ArchiveEntryInfo* e = list; e; e = e->next) {
        std::vector<std::string> parts;
        if (!SafeParts(e->name, parts)) {
            std::fprintf(stderr, "error: %s: unsafe name, not extracted\n", e->name);
            ++failures;
            continue;
        }
        // Lookups are by name, so an entry whose name an earlier one already answers could only
        // be written with the earlier entry's bytes.
        const ArchiveEntryInfo* shadow = list;
        while (shadow != e && !(ArchiveNamesMatch(shadow->name, e->name) && !(IsFolderEntry(*shadow) && IsFolderEntry(*e))))
            shadow = shadow->next;
        if (shadow != e) {
            std::fprintf(stderr, "error: %s: the earlier entry %s has the same name to a lookup, not extracted\n",
                         e->name, shadow->name);
            ++failures;
            continue;
        }
        uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!GetArchivedFile(&data, &size, e->name, archive, "")) {
            std::fprintf(stderr, "error: %s: damaged or unsupported entry, not extracted\n", e->name);
            ++failures;
            continue;
        }
        std::string error;
        if (!WriteBelow(rootFd, parts, IsFolderEntry(*e), data, size, error)) {
            std::fprintf(stderr, "error: %s: %s\n", e->name, error.c_str());
            ++failures;
        }
        std::free(data);
    }
    FreeArchiveList(list);
    ::close(rootFd);
    return failures ? 1 : 0;
}

int Create(const std::string& archivePath, const std::string& dir, bool store)
{
    std::vector<RarEntry> entries;
    std::vector<std::string> skipped;
    std::string error;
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
    if (!platform::ReadExecutableResource(exe, kResourceType, kResourceId, bytes, error)) {
        std::fprintf(stderr, "voxra-pack: %s\n", error.c_str());
        return 1;
    }
    return WriteFile(archivePath, bytes) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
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
    if (cmd == "create" && (args.size() == 3 || (args.size() == 4 && args[3] == "--store")))
        return Create(args[1], args[2], args.size() == 4);
    if (cmd == "embed" && args.size() == 4)
        return Embed(args[1], args[2], args[3]);
    if (cmd == "dump" && args.size() == 3)
        return Dump(args[1], args[2]);
    std::fputs(kUsage, stderr);
    return 2;
}

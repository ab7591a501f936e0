// The appended resource table. Layout, after the untouched ELF image:
//   resource bytes, one block per entry
//   directory: per entry u64 offset, u64 size, u32 id, u16 type length, type bytes
//   trailer (32 bytes): "VXRSRC01", u64 image size, u64 directory offset, u32 entry count,
//                       u32 CRC-32 of the directory
// All integers little-endian. The trailer sits at the very end so it is found without
// understanding the ELF headers.
#include "platform/Resources.h"
#include "core/FileIO.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voxra::platform {
namespace {

// The first 8 bytes of the trailer; ParseTable treats a file without them at its end as having no
// table.
constexpr char kMagic[8] = {'V', 'X', 'R', 'S', 'R', 'C', '0', '1'};
// 8 magic bytes, an 8-byte image size, an 8-byte directory offset, a 4-byte count and a 4-byte
// CRC: 32 bytes.
constexpr size_t kTrailerSize = 32;
// The directory stores the type length in 2 bytes, but WriteResource accepts at most this many.
constexpr size_t kMaxTypeLength = 255;

// Reflected CRC-32 (polynomial 0xEDB88320, with the start value and the result inverted). The
// lookup table is built once, on the first call.
uint32_t Crc32(const uint8_t* p, size_t n)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    while (n--)
        c = table[(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

// Little-endian: builds the value from the highest byte down. For example, bytes 34 12 with
// bytes=2 give 0x1234.
uint64_t Get(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Appends v low byte first, the inverse of Get.
void Put(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Case-blind only for ASCII letters; other bytes must match exactly, and so must the lengths, so
// "icon" matches "ICON" but not "ICON ".
bool SameType(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Absent means there is no magic at the end; Damaged means the magic is there but the trailer or
// directory does not check out.
enum class TableState { Absent, Present, Damaged };

// Parses the table of a whole file image. `imageEnd` receives where the program itself ends
// (the file size when there is no table).
TableState ParseTable(const uint8_t* file, size_t size, std::vector<ResourceInfo>& entries, uint64_t& imageEnd,
                      std::string& error)
{
    entries.clear();
    imageEnd = size;
    // A short file, or one without the magic, is not an error: imageEnd stays the file size.
    if (size < kTrailerSize || std::memcmp(file + size - kTrailerSize, kMagic, 8) != 0)
        return TableState::Absent;
    const uint8_t* t = file + size - kTrailerSize;
    uint64_t image = Get(t + 8, 8), dirOffset = Get(t + 16, 8);
    uint64_t count = Get(t + 24, 4), crc = Get(t + 28, 4);
    uint64_t dirEnd = size - kTrailerSize;
    // Keeping image <= dirOffset <= dirEnd makes the later subtractions from dirEnd unsigned-safe.
    if (image > dirOffset || dirOffset > dirEnd) {
        error = "resource table: trailer offsets out of range";
        return TableState::Damaged;
    }
    // Only the directory is checksummed; the resource bytes themselves are not checked.
    if (Crc32(file + dirOffset, dirEnd - dirOffset) != crc) {
        error = "resource table: directory checksum mismatch";
        return TableState::Damaged;
    }
    uint64_t p = dirOffset;
    for (uint64_t i = 0; i < count; ++i) {
        // 22 is the fixed part of an entry (8+8+4+2). Comparing against the bytes left, rather
        // than computing p+22, cannot overflow.
        if (dirEnd - p < 22) {
            error = "resource table: directory truncated";
            return TableState::Damaged;
        }
        ResourceInfo r;
        r.offset = Get(file + p, 8);
        r.size = Get(file + p + 8, 8);
        r.id = static_cast<uint32_t>(Get(file + p + 16, 4));
        uint64_t typeLen = Get(file + p + 20, 2);
        p += 22;
        if (dirEnd - p < typeLen) {
            error = "resource table: directory truncated";
            return TableState::Damaged;
        }
        r.type.assign(reinterpret_cast<const char*>(file + p), typeLen);
        p += typeLen;
        // Each block must lie between the program's end and the directory, and size is checked by
        // subtraction so offset+size cannot wrap. With image 1000 and dirOffset 1500, offset 1200
        // size 300 passes, but size 301 fails.
        if (r.offset < image || r.offset > dirOffset || r.size > dirOffset - r.offset) {
            error = "resource table: entry out of range";
            return TableState::Damaged;
        }
        entries.push_back(std::move(r));
    }
    // On a Damaged result imageEnd stays the file size and entries may hold the entries parsed
    // before the fault.
    imageEnd = image;
    return TableState::Present;
}

bool ReadProgramFile(const std::string& path, std::vector<uint8_t>& out, std::string& error, uint32_t* mode = nullptr)
{
    return ReadWholeFile(path, out, error, {.regularOnly = true}, mode);
}

// Retries after EINTR and after partial writes; a write of zero bytes counts as a failure.
bool WriteAll(int fd, const uint8_t* p, size_t n)
{
    while (n) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The running program's file, mapped once and never unmapped: resource pointers handed out
// must outlive every caller.
struct ProgramImage {
    // Null when /proc/self/exe could not be opened, checked or mapped.
    const uint8_t* base = nullptr;
    size_t size = 0;
    std::vector<ResourceInfo> entries;
};

const ProgramImage& Program()
{
    // Built once by a thread-safe static initializer. The mapping outlives close(fd), and a
    // missing or damaged table just leaves entries empty.
    static const ProgramImage image = [] {
        ProgramImage img;
        int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return img;
        struct stat s {};
        if (::fstat(fd, &s) == 0 && s.st_size > 0) {
            void* m = ::mmap(nullptr, static_cast<size_t>(s.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (m != MAP_FAILED) {
                img.base = static_cast<const uint8_t*>(m);
                img.size = static_cast<size_t>(s.st_size);
                uint64_t imageEnd = 0;
                std::string error;
                if (ParseTable(img.base, img.size, img.entries, imageEnd, error) != TableState::Present)
                    img.entries.clear();
            }
        }
        ::close(fd);
        return img;
    }();
    return image;
}

// A linear scan where the first entry with a matching id and type wins. The pointer points into
// file at the stored offset.
bool Lookup(const uint8_t* file, const std::vector<ResourceInfo>& entries, const char* type, uint32_t id,
            const uint8_t** data, size_t* size)
{
    for (const ResourceInfo& r : entries)
        if (r.id == id && SameType(r.type, type)) {
            *data = file + r.offset;
            *size = static_cast<size_t>(r.size);
            return true;
        }
    return false;
}

} // namespace

bool FindProgramResource(const char* type, uint32_t id, const uint8_t** data, size_t* size)
{
    *data = nullptr;
    *size = 0;
    const ProgramImage& img = Program();
    // Without a mapping every lookup fails, with data left null and size left 0.
    return img.base && Lookup(img.base, img.entries, type, id, data, size);
}

// Parses the table again on each call; nothing is cached for an in-memory image.
bool FindResourceInImage(const uint8_t* image, size_t imageSize, const char* type, uint32_t id,
                         const uint8_t** data, size_t* size)
{
    *data = nullptr;
    *size = 0;
    std::vector<ResourceInfo> entries;
    uint64_t imageEnd = 0;
    std::string error;
    if (!image || ParseTable(image, imageSize, entries, imageEnd, error) != TableState::Present)
        return false;
    return Lookup(image, entries, type, id, data, size);
}

bool ListResources(const std::string& path, std::vector<ResourceInfo>& out, std::string& error)
{
    std::vector<uint8_t> file;
    if (!ReadProgramFile(path, file, error))
        return false;
    uint64_t imageEnd = 0;
    // A file without a table succeeds with out emptied by ParseTable.
    return ParseTable(file.data(), file.size(), out, imageEnd, error) != TableState::Damaged;
}

bool ReadExecutableResource(const std::string& path, const char* type, uint32_t id, std::vector<uint8_t>& bytes,
                  std::string& error)
{
    std::vector<uint8_t> file;
    if (!ReadProgramFile(path, file, error))
        return false;
    std::vector<ResourceInfo> entries;
    uint64_t imageEnd = 0;
    // An absent table leaves entries empty, so this reports the resource as missing rather than
    // the table as damaged.
    if (ParseTable(file.data(), file.size(), entries, imageEnd, error) == TableState::Damaged)
        return false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!Lookup(file.data(), entries, type, id, &data, &size)) {
        error = path + ": no resource " + type + " " + std::to_string(id);
        return false;
    }
    bytes.assign(data, data + size);
    return true;
}

bool WriteResource(const std::string& exePath, const std::string& outPath, const char* type, uint32_t id,
                   const uint8_t* data, size_t size, std::string& error)
{
    size_t typeLen = std::strlen(type);
    if (typeLen == 0 || typeLen > kMaxTypeLength) {
        error = "resource type name must have 1 to 255 characters";
        return false;
    }
    std::vector<uint8_t> file;
    uint32_t fileMode = 0;
    if (!ReadProgramFile(exePath, file, error, &fileMode))
        return false;
    // Checks only the four ELF magic bytes.
    if (file.size() < 4 || std::memcmp(file.data(), "\x7F" "ELF", 4) != 0) {
        error = exePath + ": not an ELF executable";
        return false;
    }
    std::vector<ResourceInfo> entries;
    uint64_t imageEnd = 0;
    // With no table, imageEnd is the whole file, so everything is kept as the program part.
    if (ParseTable(file.data(), file.size(), entries, imageEnd, error) == TableState::Damaged) {
        error = exePath + ": " + error;
        return false;
    }

    // Only the program part is copied; the old table is dropped and rebuilt from its entries.
    std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(imageEnd));
    std::vector<ResourceInfo> written;
    auto append = [&](const std::string& t, uint32_t rid, const uint8_t* p, size_t n) {
        ResourceInfo r{t, rid, out.size(), n};
        out.insert(out.end(), p, p + n);
        written.push_back(std::move(r));
    };
    // Other entries keep their order and get new offsets. The entry being replaced is skipped, so
    // the new one always comes last.
    for (const ResourceInfo& r : entries)
        if (!(r.id == id && SameType(r.type, type)))
            append(r.type, r.id, file.data() + r.offset, static_cast<size_t>(r.size));
    append(type, id, data, size);

    uint64_t dirOffset = out.size();
    for (const ResourceInfo& r : written) {
        Put(out, r.offset, 8);
        Put(out, r.size, 8);
        Put(out, r.id, 4);
        Put(out, r.type.size(), 2);
        out.insert(out.end(), r.type.begin(), r.type.end());
    }
    // The same byte range ParseTable checksums: from the directory start up to the trailer.
    uint32_t crc = Crc32(out.data() + dirOffset, out.size() - dirOffset);
    out.insert(out.end(), kMagic, kMagic + 8);
    // Written in the order ParseTable reads them at trailer offsets 8, 16, 24 and 28.
    Put(out, imageEnd, 8);
    Put(out, dirOffset, 8);
    Put(out, written.size(), 4);
    Put(out, crc, 4);

    // The temporary file sits beside outPath, so the rename below replaces outPath within one
    // directory. mkstemp fills in the X characters.
    std::string tmp = outPath + ".tmpXXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = outPath + ": cannot create: " + std::strerror(errno);
        return false;
    }
    // Keep the original's permissions; the owner can always run and rewrite the copy.
    mode_t mode = (mode_t(fileMode) & 07777 & ~mode_t(S_ISUID | S_ISGID)) | S_IRUSR | S_IWUSR | S_IXUSR;
    // Data is flushed to disk before the rename; the && chain stops at the first failure.
    bool ok = WriteAll(fd, out.data(), out.size()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close runs even after a failed write, so the descriptor is always released.
    ok = ::close(fd) == 0 && ok;
    // Any failure removes the temporary file and leaves outPath as it was.
    if (!ok || ::rename(name.data(), outPath.c_str()) != 0) {
        error = outPath + ": write failed: " + std::strerror(errno);
        ::unlink(name.data());
        return false;
    }
    return true;
}

} // namespace voxra::platform

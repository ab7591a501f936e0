// Walking the RAR 2.0 block chain in memory: the lookup by name, the listing, and the
// resource the running program carries. Every field is read through bounds checks, so a
// truncated or damaged archive ends the walk or fails the one entry it concerns.
#include "archive/MediaArchive.h"

#include "archive/Crc32.h"
#include "archive/Rar20Unpack.h"
#include "platform/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace voxra {
namespace {

constexpr uint8_t kMarker[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr uint32_t kMediaDataId = 455;
constexpr size_t kMainHeaderSize = 13;
constexpr size_t kFileHeaderFixed = 32;
constexpr uint8_t kTypeFile = 0x74;
constexpr uint8_t kTypeSubBlock = 0x77;
constexpr uint16_t kFlagHasAddSize = 0x8000;
constexpr uint16_t kFlagEncrypted = 0x04;
constexpr uint16_t kFlagSolidContinuation = 0x10;
constexpr uint16_t kMainFlagSolid = 0x08;
constexpr uint8_t kMethodStored = 0x30;

uint32_t Le(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

struct FileHeader {
    uint16_t flags = 0;
    uint32_t packSize = 0;
    uint32_t unpSize = 0;
    uint8_t hostOs = 0;
    uint32_t fileCrc = 0;
    uint32_t ftime = 0;
    uint8_t unpVer = 0;
    uint8_t method = 0;
    uint32_t attr = 0;
    const uint8_t* name = nullptr;
    size_t nameLength = 0;     // bytes actually present in the header
    const uint8_t* data = nullptr;
    bool damaged = false;      // name or packed data cut off: the entry cannot be read
};

enum class Step { File, End };

class BlockWalker {
public:
    explicit BlockWalker(const MediaArchive& a) : base(a.base), size(a.base ? a.size : 0) {}

    // Reads the marker and the main header. A file without the RAR marker is walked from
    // offset 7 with no main header, as the original reader did.
    bool Begin()
    {
        if (size < sizeof kMarker)
            return false;
        pos = sizeof kMarker;
        if (std::memcmp(base, kMarker, sizeof kMarker) != 0)
            return true;
        if (size - pos < kMainHeaderSize)
            return false;
        uint16_t flags = static_cast<uint16_t>(Le(base + pos + 3, 2));
        uint16_t headSize = static_cast<uint16_t>(Le(base + pos + 5, 2));
        solid = (flags & kMainFlagSolid) != 0;
        // A header claiming fewer than its 13 fixed bytes still occupies them.
        pos += std::max<size_t>(headSize, kMainHeaderSize);
        return true;
    }

    Step Next(FileHeader& h)
    {
        for (;;) {
            if (pos >= size || size - pos < 7)
                return Step::End;
            const uint8_t* b = base + pos;
            uint8_t type = b[2];
            uint16_t flags = static_cast<uint16_t>(Le(b + 3, 2));
            uint16_t headSize = static_cast<uint16_t>(Le(b + 5, 2));
            if (headSize < 7 || type == kTypeSubBlock)
                return Step::End;
            uint64_t addSize = 0;
            if (flags & kFlagHasAddSize) {
                if (size - pos < 11)
                    return Step::End;
                addSize = Le(b + 7, 4);
            }
            uint64_t blockStart = pos;
            pos = blockStart + headSize + addSize; // may lie past the end: the walk then ends
            if (type != kTypeFile)
                continue;
            if (size - blockStart < kFileHeaderFixed)
                return Step::End;
            h = FileHeader{};
            h.flags = flags;
            h.packSize = Le(b + 7, 4);
            h.unpSize = Le(b + 11, 4);
            h.hostOs = b[15];
            h.fileCrc = Le(b + 16, 4);
            h.ftime = Le(b + 20, 4);
            h.unpVer = b[24];
            h.method = b[25];
            uint32_t nameSize = Le(b + 26, 2);
            h.attr = Le(b + 28, 4);
            h.name = b + kFileHeaderFixed;
            // The name must lie inside its header and inside the archive.
            uint64_t nameRoom = headSize > kFileHeaderFixed ? headSize - kFileHeaderFixed : 0;
            nameRoom = std::min<uint64_t>(nameRoom, size - blockStart - kFileHeaderFixed);
            h.nameLength = static_cast<size_t>(std::min<uint64_t>(nameSize, nameRoom));
            if (h.nameLength < nameSize || headSize < kFileHeaderFixed || !(flags & kFlagHasAddSize))
                h.damaged = true;
            uint64_t dataStart = blockStart + headSize;
            if (dataStart + h.packSize > size)
                h.damaged = true;
            else
                h.data = base + dataStart;
            return Step::File;
        }
    }

    bool Solid() const { return solid; }

private:
    const uint8_t* base;
    uint64_t size;
    uint64_t pos = 0;
    bool solid = false;
};

// Folding for name comparison: "\" "/" and "_" are one character, letter case is ignored.
inline unsigned char Fold(unsigned char c)
{
    if (c == '\\' || c == '/')
        return '_';
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    return c;
}

// Names compare up to their first zero byte (a Unicode name keeps its ASCII form there).
bool NamesMatch(const uint8_t* entry, size_t entryLength, const char* wanted)
{
    const auto* w = reinterpret_cast<const unsigned char*>(wanted);
    size_t i = 0;
    for (; i < entryLength && entry[i] != 0; ++i)
        if (w[i] == 0 || Fold(entry[i]) != Fold(w[i]))
            return false;
    return w[i] == 0;
}

} // namespace

bool ArchiveNamesMatch(const char* stored, const char* wanted)
{
    return stored && wanted && NamesMatch(reinterpret_cast<const uint8_t*>(stored), std::strlen(stored), wanted);
}

MediaArchive LoadMediaData()
{
    MediaArchive a;
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The archive format caps sizes at 32 bits; a larger resource is not one of ours.
    if (platform::FindProgramResource("MediaData", kMediaDataId, &data, &size) && size <= UINT32_MAX) {
        a.base = data;
        a.size = static_cast<uint32_t>(size);
    }
    return a;
}

int GetArchivedFile(uint8_t** data, uint32_t* size, const char* name, const MediaArchive& archive,
                    const char* password)
{
    if (!data || !size)
        return 0;
    *data = nullptr;
    *size = 0;
    if (!name)
        return 0;
    BlockWalker walker(archive);
    if (!walker.Begin())
        return 0;
    std::unique_ptr<rar20::SolidUnpacker> solid;
    if (walker.Solid()) {
        solid = std::make_unique<rar20::SolidUnpacker>();
        if (!solid->Ready())
            return 0;
    }

    FileHeader h;
    while (walker.Next(h) == Step::File) {
        bool matched = NamesMatch(h.name, h.nameLength, name);
        if (!matched && !solid)
            continue;
        if (h.unpVer < 13 || h.unpVer > 20)
            return 0;
        if (matched && (h.damaged || (h.flags & kFlagEncrypted)))
            return 0;
        if (h.method == kMethodStored) {
            if (!matched)
                continue;
            // A stored file cannot be longer than what is stored.
            if (h.unpSize > h.packSize)
                return 0;
        } else if (matched && h.unpSize > rar20::MaxUnpackedSize(h.packSize)) {
            return 0;
        }
        size_t available = h.data ? h.packSize : 0;

        uint8_t* out = nullptr;
        if (matched) {
            size_t slack = (h.method == kMethodStored || solid) ? 1 : rar20::kOutputSlack;
            out = static_cast<uint8_t*>(std::malloc(size_t(h.unpSize) + slack));
            if (!out)
                return 0;
        }
        bool ok;
        if (h.method == kMethodStored) {
            std::memcpy(out, h.data, h.unpSize);
            ok = true;
        } else if (solid) {
            ok = solid->Unpack(h.data, available, h.unpSize, (h.flags & kFlagSolidContinuation) != 0, out);
        } else {
            ok = rar20::UnpackFile(h.data, available, out, h.unpSize);
        }
        if (!matched)
            continue; // an earlier file of a solid stream: its own damage shows in later CRCs
        if (!ok || Crc32(out, h.unpSize) != h.fileCrc) {
            std::free(out);
            return 0;
        }
        *data = out;
        *size = h.unpSize;
        return 1;
    }
    return 0;
}

int ListArchivedFiles(const MediaArchive& archive, ArchiveEntryInfo** list)
{
    if (!list)
        return 0;
    *list = nullptr;
    BlockWalker walker(archive);
    if (!walker.Begin())
        return 0;
    int count = 0;
    ArchiveEntryInfo** tail = list;
    FileHeader h;
    while (walker.Next(h) == Step::File) {
        auto* e = new (std::nothrow) ArchiveEntryInfo;
        auto* copy = new (std::nothrow) char[h.nameLength + 1];
        if (!e || !copy) {
            delete e;
            delete[] copy;
            break;
        }
        std::memcpy(copy, h.name, h.nameLength);
        copy[h.nameLength] = 0;
        e->name = copy;
        e->nameSize = static_cast<uint16_t>(h.nameLength);
        e->flags = h.flags;
        e->packSize = h.packSize;
        e->unpSize = h.unpSize;
        e->hostOs = h.hostOs;
        e->fileCrc = h.fileCrc;
        e->ftime = h.ftime;
        e->unpVer = h.unpVer;
        e->method = h.method;
        e->attr = h.attr;
        *tail = e;
        tail = &e->next;
        ++count;
    }
    return count;
}

void FreeArchiveList(ArchiveEntryInfo* list)
{
    while (list) {
        ArchiveEntryInfo* next = list->next;
        delete[] list->name;
        delete list;
        list = next;
    }
}

} // namespace voxra

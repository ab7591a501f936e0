// Walking the RAR 2.0 block chain in memory: the lookup by name, the listing with how its walk
// ended, the one-pass reader, and the resource the running program carries. Every field is read
// through bounds checks, so a truncated or damaged archive ends the walk or fails the one entry
// it concerns.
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
constexpr size_t kBaseHeaderSize = 7;
constexpr size_t kMainHeaderSize = 13;
constexpr size_t kFileHeaderFixed = 32;
constexpr uint8_t kTypeMain = 0x73;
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

// HEAD_CRC covers the header from offset 2. Archivers of the 2.0 era leave comments stored
// inside a header out of it, so the fixed part alone may be what it covers.
bool HeaderCrcMatches(const uint8_t* b, size_t headSize, size_t fixedSize)
{
    uint32_t stored = Le(b, 2);
    if (headSize > 2 && (Crc32(b + 2, headSize - 2) & 0xFFFF) == stored)
        return true;
    return fixedSize < headSize && (Crc32(b + 2, fixedSize - 2) & 0xFFFF) == stored;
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
        if (size < sizeof kMarker) {
            Stop(ArchiveWalkEnd::NoMarker, 0);
            return false;
        }
        pos = sizeof kMarker;
        if (std::memcmp(base, kMarker, sizeof kMarker) != 0) {
            Stop(ArchiveWalkEnd::NoMarker, 0);
            return true;
        }
        if (size - pos < kMainHeaderSize) {
            Stop(ArchiveWalkEnd::BadMainHeader, pos);
            return false;
        }
        const uint8_t* b = base + pos;
        uint16_t flags = static_cast<uint16_t>(Le(b + 3, 2));
        uint16_t headSize = static_cast<uint16_t>(Le(b + 5, 2));
        if (b[2] != kTypeMain || headSize < kMainHeaderSize || headSize > size - pos ||
            !HeaderCrcMatches(b, headSize, kMainHeaderSize))
            Stop(ArchiveWalkEnd::BadMainHeader, pos);
        solid = (flags & kMainFlagSolid) != 0;
        // A header claiming fewer than its 13 fixed bytes still occupies them.
        pos += std::max<size_t>(headSize, kMainHeaderSize);
        return true;
    }

    Step Next(FileHeader& h)
    {
        for (;;) {
            if (pos >= size) {
                if (pos == size)
                    return Stop(ArchiveWalkEnd::Complete, size);
                // The previous block runs past the end: cut in its header or in its data.
                lastCut = lastWasFile;
                return Stop(lastHeaderEnd > size ? ArchiveWalkEnd::CutHeader : ArchiveWalkEnd::CutData, lastStart);
            }
            if (size - pos < kBaseHeaderSize)
                return Stop(ArchiveWalkEnd::CutHeader, pos);
            const uint8_t* b = base + pos;
            uint8_t type = b[2];
            uint16_t flags = static_cast<uint16_t>(Le(b + 3, 2));
            uint16_t headSize = static_cast<uint16_t>(Le(b + 5, 2));
            if (headSize < kBaseHeaderSize)
                return Stop(ArchiveWalkEnd::BadHeader, pos);
            if (type == kTypeSubBlock)
                return Stop(ArchiveWalkEnd::SubBlock, pos);
            uint64_t addSize = 0;
            if (flags & kFlagHasAddSize) {
                if (size - pos < 11)
                    return Stop(ArchiveWalkEnd::CutHeader, pos);
                addSize = Le(b + 7, 4);
            }
            uint64_t blockStart = pos;
            pos = blockStart + headSize + addSize; // may lie past the end: the walk then ends
            lastStart = blockStart;
            lastHeaderEnd = blockStart + headSize;
            lastWasFile = false;
            if (type != kTypeFile)
                continue;
            if (size - blockStart < kFileHeaderFixed)
                return Stop(ArchiveWalkEnd::CutHeader, blockStart);
            lastWasFile = true;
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

    // How the walk ended, once Next() has returned End; `unreached` is left to CountUnreached.
    ArchiveWalkStatus Status() const
    {
        ArchiveWalkStatus s;
        s.end = end;
        s.offset = endOffset;
        s.lastCut = lastCut;
        return s;
    }

    // File headers after the point where the walk stopped. Past a sub-block the chain is sound
    // and is followed; where the chain broke, a scan finds headers by their CRC. (A scan would
    // also find the copies of headers a recovery record holds.)
    int CountUnreached() const
    {
        if (!base || end == ArchiveWalkEnd::Complete || end == ArchiveWalkEnd::NoMarker ||
            end == ArchiveWalkEnd::BadMainHeader)
            return 0;
        if (end == ArchiveWalkEnd::SubBlock) {
            int found = 0;
            for (uint64_t p = endOffset; p < size && size - p >= kBaseHeaderSize;) {
                const uint8_t* b = base + p;
                uint64_t headSize = Le(b + 5, 2), addSize = 0;
                if (headSize < kBaseHeaderSize)
                    break;
                if (Le(b + 3, 2) & kFlagHasAddSize) {
                    if (size - p < 11)
                        break;
                    addSize = Le(b + 7, 4);
                }
                found += b[2] == kTypeFile;
                p += headSize + addSize;
            }
            return found;
        }
        uint64_t from = endOffset + 1;
        if (end == ArchiveWalkEnd::CutData)
            from = std::min<uint64_t>(lastHeaderEnd, size);
        int found = 0;
        for (uint64_t i = from; i + kFileHeaderFixed <= size; ++i) {
            const uint8_t* b = base + i;
            if (b[2] != kTypeFile || !(Le(b + 3, 2) & kFlagHasAddSize))
                continue;
            uint32_t headSize = Le(b + 5, 2), nameSize = Le(b + 26, 2);
            if (nameSize == 0 || headSize < kFileHeaderFixed + nameSize || headSize > size - i)
                continue;
            if (HeaderCrcMatches(b, headSize, kFileHeaderFixed + nameSize)) {
                ++found;
                i += headSize - 1;
            }
        }
        return found;
    }

private:
    Step Stop(ArchiveWalkEnd why, uint64_t at)
    {
        // The first reason stands: a file without a marker or main header is still walked.
        if (end == ArchiveWalkEnd::Complete) {
            end = why;
            endOffset = at;
        }
        return Step::End;
    }

    const uint8_t* base;
    uint64_t size;
    uint64_t pos = 0;
    bool solid = false;
    uint64_t lastStart = 0;
    uint64_t lastHeaderEnd = 0;
    bool lastWasFile = false;
    bool lastCut = false;
    ArchiveWalkEnd end = ArchiveWalkEnd::Complete;
    uint64_t endOffset = 0;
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

enum class Take { Skipped, Found, Failed, WalkFailed };

// What a lookup does with one file header it meets: decodes it when it is the wanted entry
// (into a new block in *data), or feeds a solid archive's stream with it when it is not.
// WalkFailed ends the whole walk (an unsupported version); *streamed tells whether the entry
// went through the solid stream.
Take TakeEntry(const FileHeader& h, bool wanted, rar20::SolidUnpacker* solid, uint8_t** data, uint32_t* size,
               bool* streamed)
{
    *streamed = false;
    if (h.unpVer < 13 || h.unpVer > 20)
        return Take::WalkFailed;
    if (wanted && (h.damaged || (h.flags & kFlagEncrypted)))
        return Take::Failed;
    if (h.method == kMethodStored) {
        if (!wanted)
            return Take::Skipped;
        // A stored file cannot be longer than what is stored.
        if (h.unpSize > h.packSize)
            return Take::Failed;
    } else if (wanted && h.unpSize > rar20::MaxUnpackedSize(h.packSize)) {
        return Take::Failed;
    }
    size_t available = h.data ? h.packSize : 0;

    uint8_t* out = nullptr;
    if (wanted) {
        size_t slack = (h.method == kMethodStored || solid) ? 1 : rar20::kOutputSlack;
        out = static_cast<uint8_t*>(std::malloc(size_t(h.unpSize) + slack));
        if (!out)
            return Take::Failed;
    }
    bool ok;
    if (h.method == kMethodStored) {
        std::memcpy(out, h.data, h.unpSize);
        ok = true;
    } else if (solid) {
        ok = solid->Unpack(h.data, available, h.unpSize, (h.flags & kFlagSolidContinuation) != 0, out);
        *streamed = true;
    } else {
        ok = rar20::UnpackFile(h.data, available, out, h.unpSize);
    }
    if (!wanted)
        return Take::Skipped; // an earlier file of a solid stream: its own damage shows in later CRCs
    if (!ok || Crc32(out, h.unpSize) != h.fileCrc) {
        std::free(out);
        return Take::Failed;
    }
    *data = out;
    *size = h.unpSize;
    return Take::Found;
}

} // namespace

bool ArchiveNamesMatch(const char* stored, const char* wanted)
{
    return stored && wanted && NamesMatch(reinterpret_cast<const uint8_t*>(stored), std::strlen(stored), wanted);
}

std::string ArchiveNameKey(const char* name)
{
    std::string key;
    for (const char* p = name; p && *p; ++p)
        key += static_cast<char>(Fold(static_cast<unsigned char>(*p)));
    return key;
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
        bool streamed;
        Take t = TakeEntry(h, matched, solid.get(), data, size, &streamed);
        if (matched || t == Take::WalkFailed)
            return t == Take::Found ? 1 : 0;
    }
    return 0;
}

int ListArchivedFiles(const MediaArchive& archive, ArchiveEntryInfo** list, ArchiveWalkStatus* status)
{
    if (status)
        *status = ArchiveWalkStatus{};
    if (!list)
        return 0;
    *list = nullptr;
    BlockWalker walker(archive);
    int count = 0;
    bool noMemory = false;
    if (walker.Begin()) {
        ArchiveEntryInfo** tail = list;
        FileHeader h;
        while (walker.Next(h) == Step::File) {
            auto* e = new (std::nothrow) ArchiveEntryInfo;
            auto* copy = new (std::nothrow) char[h.nameLength + 1];
            if (!e || !copy) {
                delete e;
                delete[] copy;
                noMemory = true;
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
    }
    if (status) {
        *status = walker.Status();
        if (noMemory && !status->NotAnArchive())
            status->end = ArchiveWalkEnd::NoMemory;
        else
            status->unreached = walker.CountUnreached();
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

struct ArchiveFileReader::Impl {
    explicit Impl(const MediaArchive& a) : walker(a) {}

    BlockWalker walker;
    bool begun = false;
    bool atEntry = false;
    bool streamed = false; // the current entry has gone through the solid stream
    bool broken = false;   // a solid stream met an unsupported version: lookups of later entries fail
    std::unique_ptr<rar20::SolidUnpacker> solid;
    FileHeader header;
    ArchiveEntryInfo entry;

    // A lookup of a later entry would decode this one first, unwanted.
    void Feed()
    {
        if (!solid || streamed || broken)
            return;
        uint8_t* none = nullptr;
        uint32_t noSize = 0;
        if (TakeEntry(header, false, solid.get(), &none, &noSize, &streamed) == Take::WalkFailed)
            broken = true;
    }
};

ArchiveFileReader::ArchiveFileReader(const MediaArchive& archive) : impl(std::make_unique<Impl>(archive)) {}

ArchiveFileReader::~ArchiveFileReader() = default;

bool ArchiveFileReader::Next()
{
    Impl& r = *impl;
    if (!r.begun) {
        r.begun = true;
        if (!r.walker.Begin())
            return false;
        if (r.walker.Solid()) {
            r.solid = std::make_unique<rar20::SolidUnpacker>();
            // Without a window no lookup succeeds; the entries are still visited.
            r.broken = !r.solid->Ready();
        }
    } else if (r.atEntry) {
        r.Feed();
    } else {
        return false;
    }
    r.atEntry = r.walker.Next(r.header) == Step::File;
    r.streamed = false;
    if (!r.atEntry)
        return false;
    const FileHeader& h = r.header;
    ArchiveEntryInfo& e = r.entry;
    e = ArchiveEntryInfo{};
    e.nameSize = static_cast<uint16_t>(h.nameLength);
    e.flags = h.flags;
    e.packSize = h.packSize;
    e.unpSize = h.unpSize;
    e.hostOs = h.hostOs;
    e.fileCrc = h.fileCrc;
    e.ftime = h.ftime;
    e.unpVer = h.unpVer;
    e.method = h.method;
    e.attr = h.attr;
    return true;
}

const ArchiveEntryInfo& ArchiveFileReader::Entry() const { return impl->entry; }

int ArchiveFileReader::Read(uint8_t** data, uint32_t* size)
{
    if (!data || !size)
        return 0;
    *data = nullptr;
    *size = 0;
    Impl& r = *impl;
    // A second read of an entry already through the stream would decode it twice.
    if (!r.atEntry || r.broken || r.streamed)
        return 0;
    Take t = TakeEntry(r.header, true, r.solid.get(), data, size, &r.streamed);
    if (t == Take::WalkFailed && r.solid)
        r.broken = true;
    return t == Take::Found ? 1 : 0;
}

} // namespace voxra

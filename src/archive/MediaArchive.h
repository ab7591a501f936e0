// The media archive: a RAR 2.0 archive held in memory (normally the "MediaData" resource of
// our own executable) from which loaders take files by their archive path. Every lookup walks
// the archive from its start and hands back a heap block owned by the caller; tools that take
// every entry walk once with ArchiveFileReader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace voxra {

// A read-only view of an archive. The bytes are not owned: for the running program they
// belong to the executable image and stay valid for the life of the process.
struct MediaArchive {
    const uint8_t* base = nullptr;
    uint32_t size = 0;
};

// One file header of the archive, as listed by ListArchivedFiles.
struct ArchiveEntryInfo {
    char* name = nullptr;     // own copy (freed by FreeArchiveList): the name bytes and a zero
    uint16_t nameSize = 0;    // NAME_SIZE, or fewer when a damaged header cuts the name off
    uint16_t flags = 0;       // HEAD_FLAGS (0x10 solid continuation, 0xE0 folder, 0x04 encrypted)
    uint32_t packSize = 0;    // PACK_SIZE
    uint32_t unpSize = 0;     // UNP_SIZE
    uint8_t hostOs = 0;       // HOST_OS
    uint32_t fileCrc = 0;     // FILE_CRC
    uint32_t ftime = 0;       // FTIME (DOS date and time)
    uint8_t unpVer = 0;       // UNP_VER
    uint8_t method = 0;       // METHOD (0x30 stored, 0x31..0x35 compressed)
    uint32_t attr = 0;        // ATTR (0x10 folder)
    ArchiveEntryInfo* next = nullptr;
};

// True for a folder entry: dictionary bits 0xE0. (ATTR is host-specific: a Unix mode has
// 0x10 set for ordinary files.)
inline bool IsFolderEntry(const ArchiveEntryInfo& e) { return (e.flags & 0xE0) == 0xE0; }

// The archive carried by the running program as resource "MediaData", id 455; a null view
// when the program carries none.
MediaArchive LoadMediaData();

// Finds `name` ("\" and "/" and "_" alike, letter case ignored) and returns 1 with a block
// of UNP_SIZE bytes in *data (release it with std::free; a 0-byte file gives a valid 1-byte
// allocation and *size 0), or 0 with *data null when the file is absent, damaged, encrypted
// or of an unsupported version. `password` is accepted for the interface's sake; encrypted
// entries are never decoded.
int GetArchivedFile(uint8_t** data, uint32_t* size, const char* name, const MediaArchive& archive,
                    const char* password);

// True when a lookup of `wanted` would find an entry named `stored` (the matching rule above).
bool ArchiveNamesMatch(const char* stored, const char* wanted);

// The form under which lookups compare names ("\", "/" and "_" as one character, ASCII letters
// upper-cased, up to the first zero byte): two names match exactly when their keys are equal.
std::string ArchiveNameKey(const char* name);

// How a walk of the block chain ended. Lookups and the listing walk alike; only the listing
// reports it.
enum class ArchiveWalkEnd : uint8_t {
    Complete,      // the last block ends where the data ends
    NoMarker,      // no RAR marker: not an archive (lookups still walk it from offset 7)
    BadMainHeader, // the first block is cut off, is no main header, or fails its CRC
    CutHeader,     // the data ends inside a block header
    CutData,       // the data ends inside a block's data
    BadHeader,     // a block header shorter than its 7 fixed bytes: the chain is broken
    SubBlock,      // a sub-block (0x77), where every walk stops by design
    NoMemory,      // the listing could not allocate an entry
};

struct ArchiveWalkStatus {
    ArchiveWalkEnd end = ArchiveWalkEnd::Complete;
    uint64_t offset = 0;  // the block the walk could not read past (the data size when complete)
    bool lastCut = false; // the last listed entry is that block (its name or data cut off)
    // Well-formed file headers (checked by their header CRC) lying after `offset`, which no
    // walk reaches: the entries lost besides the one cut off.
    int unreached = 0;

    // True when the walk reached every entry the data holds.
    bool Whole() const { return end == ArchiveWalkEnd::Complete || (end == ArchiveWalkEnd::SubBlock && unreached == 0); }
    // True when the data is no archive at all, so nothing listed from it means anything.
    bool NotAnArchive() const { return end == ArchiveWalkEnd::NoMarker || end == ArchiveWalkEnd::BadMainHeader; }
};

// Lists every file header (folders included) in archive order without decoding anything.
// Returns the number of entries and the list head in *list (null when empty); the walk stops
// at the end of the archive, at a sub-block or at the first malformed block, and *status (when
// given) tells which.
int ListArchivedFiles(const MediaArchive& archive, ArchiveEntryInfo** list, ArchiveWalkStatus* status = nullptr);
void FreeArchiveList(ArchiveEntryInfo* list);

// Takes an archive's file entries one after another in a single walk, so reading every entry
// costs one pass instead of one lookup each. Next() visits the entries ListArchivedFiles lists,
// in the same order; Read() gives for the current entry what GetArchivedFile gives for its
// name, provided no earlier entry answers that name (a lookup would find the earlier one).
class ArchiveFileReader {
public:
    explicit ArchiveFileReader(const MediaArchive& archive);
    ~ArchiveFileReader();
    ArchiveFileReader(const ArchiveFileReader&) = delete;
    ArchiveFileReader& operator=(const ArchiveFileReader&) = delete;

    // Moves to the next file entry; false when the walk has ended.
    bool Next();
    // The current entry's header fields; `name` is null (ListArchivedFiles has the names).
    const ArchiveEntryInfo& Entry() const;
    // As GetArchivedFile: 1 and a block to release with std::free, or 0 with *data null.
    int Read(uint8_t** data, uint32_t* size);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace voxra

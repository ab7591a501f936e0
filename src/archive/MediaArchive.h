// The media archive: a RAR 2.0 archive held in memory (normally the "MediaData" resource of
// our own executable) from which loaders take files by their archive path. Every lookup walks
// the archive from its start and hands back a heap block owned by the caller.
#pragma once
#include <cstddef>
#include <cstdint>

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

// Lists every file header (folders included) in archive order without decoding anything.
// Returns the number of entries and the list head in *list (null when empty); the walk stops
// at the end of the archive, at a sub-block or at the first malformed block.
int ListArchivedFiles(const MediaArchive& archive, ArchiveEntryInfo** list);
void FreeArchiveList(ArchiveEntryInfo* list);

} // namespace voxra

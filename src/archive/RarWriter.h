// Writing RAR 2.0 archives that the media archive reader (and any RAR 2.0 extractor) reads:
// marker, main header, folder entries, then file entries, stored (0x30) or compressed with
// our own LZ77 + Huffman packer (0x33). Archives are never solid and have no end block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

struct RarEntry {
    std::string name;           // archive path; "\" or "/" between folders ("Data/Scene.xml")
    std::vector<uint8_t> bytes; // file contents; empty for folders
    bool folder = false;
    uint32_t dosTime = 0;       // FTIME; 0 writes 1980-01-01 00:00:00
};

struct RarWriteOptions {
    bool compress = true; // false: every file stored. Files that do not shrink are stored anyway.
};

// Builds an archive in memory. Folder entries come first (the given folders, then every folder
// that a file's name implies and that was not given), then the files, each group in the given
// order. Names are written with "\"; empty, absolute, "."/".." components, duplicates (letter
// case and separators ignored, as lookups compare them) and names over 65503 bytes (their
// 16-bit header size would overflow) are refused.
bool WriteRarArchive(const std::vector<RarEntry>& entries, const RarWriteOptions& options,
                     std::vector<uint8_t>& out, std::string& error);

// The same, written to a file.
bool WriteRarArchiveFile(const std::string& path, const std::vector<RarEntry>& entries,
                         const RarWriteOptions& options, std::string& error);

// Reads the tree below `dir` as entries named under the folder's own name ("Data\cfg\x.txt"
// for dir ".../Data"), folders and regular files sorted by name, with their modification
// times. Symbolic links to files are followed; links to folders, devices, pipes and sockets
// are left out and named in `skipped` when it is given.
bool CollectArchiveTree(const std::string& dir, std::vector<RarEntry>& entries, std::string& error,
                        std::vector<std::string>* skipped = nullptr);

// Compresses one file as a METHOD 0x33 stream (a fresh, non-solid stream).
std::vector<uint8_t> PackRar20(const uint8_t* data, size_t size);

// DOS date and time of a calendar time (local time), as FTIME holds it.
uint32_t DosTimeFromUnix(int64_t unixSeconds);

} // namespace voxra

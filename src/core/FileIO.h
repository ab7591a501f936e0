// Whole-file reading for every loader and tool (short reads, interrupted calls, size caps,
// folders passed where a file was expected), and whole-file writing that never leaves half a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

struct FileReadOptions {
    // Larger files are refused: a stray huge file must not take all memory.
    size_t maxBytes = SIZE_MAX;
    // Pipes and devices are read to their end unless only regular files make sense.
    bool regularOnly = false;
};

// The whole file in `out`. False, with `out` empty and `error` saying "<path>: <reason>", when
// it cannot be opened, is a folder (or not a regular file with regularOnly), holds more than
// maxBytes, or a read fails. `mode`, when given, receives the file's mode bits.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error,
                   const FileReadOptions& options = {}, uint32_t* mode = nullptr);

// Writes the bytes to a new file beside `path` (created exclusively, mode from the umask,
// synced) and returns its name, or "" with the reason in `error`. The caller renames it over
// `path` when everything it writes is complete, or removes it.
std::string WriteTemporaryBeside(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// Replaces `path` with the bytes only once they are all on disk: a failure leaves the old file.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

} // namespace voxra

// Whole-file reading for every loader and tool: one place that knows about short reads,
// interrupted calls, size caps and folders passed where a file was expected.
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

} // namespace voxra

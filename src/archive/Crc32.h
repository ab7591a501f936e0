// CRC-32 (reflected polynomial 0xEDB88320) as the archive format uses it for file contents
// and header checks. Slicing-by-8, so checking a large file costs little next to decoding it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace voxra {

// Continues a running CRC: pass the previous result (0 to start) and get the new one.
uint32_t Crc32(const void* data, size_t size, uint32_t previous = 0);

} // namespace voxra

// The RAR 2.0 decompressor (LZ + Huffman with the multimedia delta mode) behind
// GetArchivedFile. Internal to the archive library: other subsystems use MediaArchive.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace voxra::rar20 {

// Extra bytes the caller must allocate behind `dest` for UnpackFile: match copies write in
// 16-byte steps and may run a little past the last byte.
constexpr size_t kOutputSlack = 32;

// Decodes one file of a non-solid archive straight into `dest` (unpSize bytes plus
// kOutputSlack of scratch). Packed bytes past `packSize` read as zero; a stream that consumes
// clearly more than it has, or whose code tables are malformed, gives false.
bool UnpackFile(const uint8_t* packed, size_t packSize, uint8_t* dest, uint32_t unpSize);

// The upper bound of what `packSize` packed bytes can decode to (every symbol costs at least
// one bit and yields at most 260 bytes); a larger UNP_SIZE marks a damaged header.
uint64_t MaxUnpackedSize(uint64_t packSize);

// A solid archive's files share one stream state (window, tables, recent distances), so the
// walk decodes every file in order through one of these.
class SolidUnpacker {
public:
    SolidUnpacker();
    ~SolidUnpacker();
    SolidUnpacker(const SolidUnpacker&) = delete;
    SolidUnpacker& operator=(const SolidUnpacker&) = delete;

    // False when the 1 MB window could not be allocated.
    bool Ready() const;
    // `dest` may be null: the file only feeds the window. When it is set it receives the
    // first unpSize bytes (no slack needed).
    bool Unpack(const uint8_t* packed, size_t packSize, uint32_t unpSize, bool continuesSolid,
                uint8_t* dest);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace voxra::rar20

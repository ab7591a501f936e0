// Resources carried by our own executables: a table of (type, id) -> bytes appended behind
// the ELF image with a trailer at the very end, standing in for Win32 resources. The loader
// ignores what lies past the mapped segments, so a program with resources still runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voxra::platform {

struct ResourceInfo {
    std::string type;
    uint32_t id = 0;
    uint64_t offset = 0; // within the file
    uint64_t size = 0;
};

// A resource of the running program (read through /proc/self/exe). Type names compare
// without regard to letter case. The bytes are mapped once and stay valid for the life of the
// process; false (and a null pointer) when the program carries no such resource.
bool FindProgramResource(const char* type, uint32_t id, const uint8_t** data, size_t* size);

// The same over a file image in memory; the pointer returned points into `image`.
bool FindResourceInImage(const uint8_t* image, size_t imageSize, const char* type, uint32_t id,
                         const uint8_t** data, size_t* size);

// The table of a file on disk. A file without a table gives an empty list and true; a table
// that is present but damaged gives false with the reason.
bool ListResources(const std::string& path, std::vector<ResourceInfo>& out, std::string& error);

// Copies one resource of the file at `path` into `bytes`.
bool ReadExecutableResource(const std::string& path, const char* type, uint32_t id, std::vector<uint8_t>& bytes,
                  std::string& error);

// Writes a copy of the executable `exePath` to `outPath` carrying `data` as resource
// (type, id): an entry with the same type (any letter case) and id is replaced, the others are
// kept. The copy keeps the original's permission bits and stays executable. `outPath` may
// equal `exePath`; the result is written to a temporary file and renamed into place.
bool WriteResource(const std::string& exePath, const std::string& outPath, const char* type, uint32_t id,
                   const uint8_t* data, size_t size, std::string& error);

} // namespace voxra::platform

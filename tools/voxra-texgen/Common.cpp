// Argument checks and output writing for the sky, sun and mesh subcommands.
#include "Common.h"

#include "core/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace texgen {

// Text must start with a digit (no sign, space or empty string), be fully consumed by strtol and
// fall within [minimum, maximum]; "12x" fails at 'x'. On failure out is unchanged.
bool ParseWholeNumber(const char* text, int minimum, int maximum, int& out)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    // Cleared so that ERANGE can only come from this strtol call.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || v < minimum || v > maximum)
        return false;
    out = int(v);
    return true;
}

bool WriteOutput(const char* command, const std::string& folder, const char* name, const std::vector<uint8_t>& bytes)
{
    std::string path = folder + "/" + name;
    std::string error;
    if (!voxra::WriteFileReplacing(path, bytes, error)) {
        std::fprintf(stderr, "voxra-texgen %s: %s: %s\n", command, path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// context must be a std::vector<uint8_t>*; each call appends size bytes, so an encoder's calls
// build up its output in order.
void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* bytes = static_cast<uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace texgen

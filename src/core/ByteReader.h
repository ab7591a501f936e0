// Bounds-checked little-endian reads over bytes in memory, for the binary file formats. The
// first failure sticks: it keeps its reason, and every later read yields 0 and fails.
#pragma once
#include "core/Text.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace voxra {

class ByteReader {
public:
    ByteReader(const uint8_t* d, size_t n) : data(d), size(n) {}

    bool Ok() const { return ok; }
    size_t Remaining() const { return ok ? size - pos : 0; }
    const std::string& Reason() const { return reason; }

    bool Fail(const char* why)
    {
        if (ok)
            reason = why;
        ok = false;
        return false;
    }
    bool Bytes(void* out, size_t n)
    {
        if (!ok || size - pos < n)
            return Fail("truncated");
        std::memcpy(out, data + pos, n);
        pos += n;
        return true;
    }
    bool Skip(uint64_t n)
    {
        if (!ok || uint64_t(size - pos) < n)
            return Fail("truncated");
        pos += size_t(n);
        return true;
    }
    uint16_t U16()
    {
        uint8_t b[2] = {};
        Bytes(b, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    int32_t I32()
    {
        uint8_t b[4] = {};
        Bytes(b, 4);
        return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    float F32()
    {
        int32_t bits = I32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // A zero-terminated string; the stored field keeps what fits.
    bool String(char* field, size_t fieldSize)
    {
        if (!ok)
            return false;
        const void* end = std::memchr(data + pos, 0, size - pos);
        if (!end)
            return Fail("unterminated string");
        size_t length = size_t(static_cast<const uint8_t*>(end) - (data + pos));
        std::string text(reinterpret_cast<const char*>(data + pos), length);
        CopyName(field, fieldSize, text.c_str());
        pos += length + 1;
        return true;
    }
    // A count from the file, refused when negative or when that many items of at least
    // `minBytes` each cannot fit in what is left; so no count ever sizes memory the file
    // does not back.
    bool Count(uint64_t& count, uint64_t minBytes, const char* what)
    {
        int32_t n = I32();
        if (!ok)
            return false;
        if (n < 0)
            return Fail(what);
        if (minBytes && uint64_t(n) > Remaining() / minBytes)
            return Fail(what);
        count = uint64_t(n);
        return true;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool ok = true;
    std::string reason;
};

} // namespace voxra

// Helpers shared by the archive tests: SHA-256 of a block, temporary folders, running a
// program and capturing its output, file reading, and a raw block builder for archives that
// our writer refuses to make (unsafe names, damaged headers, hand-made bit streams).
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "archive/Crc32.h"

namespace archtest {

// Pads a copy of the input into 64-byte blocks, runs the 64-round compression over each block, and
// returns the eight state words as 64 lowercase hex digits.
inline std::string Sha256(const uint8_t* data, size_t size)
{
    // One constant per round: k[i] is added in round i of the compression loop below.
    static constexpr uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    // Chaining state. Each block's working variables are added back into it, so every block
    // depends on all the blocks before it.
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // Rotate right. Callers pass n from 2 to 25, so neither shift count reaches 32.
    auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    std::vector<uint8_t> m(data, data + size);
    // Padding is 0x80, then zeros until the size is 56 mod 64, then the bit length as 8 big-endian
    // bytes. Empty input gives 1 + 55 + 8 = 64 bytes. A 56-byte input reaches 57, is padded to
    // 120, and ends at 128.
    m.push_back(0x80);
    while (m.size() % 64 != 56)
        m.push_back(0);
    uint64_t bits = uint64_t(size) * 8;
    for (int i = 7; i >= 0; --i)
        m.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t w[64];
        // The first 16 schedule words are loaded big-endian from the block.
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(m[off + 4 * i]) << 24 | uint32_t(m[off + 4 * i + 1]) << 16 |
                   uint32_t(m[off + 4 * i + 2]) << 8 | m[off + 4 * i + 3];
        // Each later word mixes four earlier ones, so all 64 rounds get a distinct input.
        for (int i = 16; i < 64; ++i) {
            uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // The last working variable is called hh because h already names the state array.
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
    }
    // Each snprintf is given size 9: 8 digits plus a NUL, which the next call overwrites. The
    // final NUL lands at out[64] and ends the returned string.
    char out[65];
    for (int i = 0; i < 8; ++i)
        std::snprintf(out + 8 * i, 9, "%08x", h[i]);
    return out;
}

inline std::string Sha256(const std::vector<uint8_t>& v) { return Sha256(v.data(), v.size()); }

// A fresh folder below the system's temporary folder, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& tag)
    {
        // mkdtemp needs a writable, NUL-terminated buffer and replaces the six X's in place.
        std::string pattern = (std::filesystem::temp_directory_path() / ("voxra-" + tag + "-XXXXXX")).string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        // If mkdtemp fails, path_ stays empty, so Path() is empty and the destructor removes
        // nothing.
        if (::mkdtemp(buf.data()))
            path_ = buf.data();
    }
    ~TempDir()
    {
        // The error_code overload reports failure instead of throwing, which keeps the destructor
        // from throwing.
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& s) const { return path_ / s; }

private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs a shell command line, capturing stdout and stderr separately.
inline RunResult Run(const std::string& command, const std::filesystem::path& scratch)
{
    RunResult r;
    std::filesystem::path errFile = scratch / "stderr.txt";
    // stderr goes to a file in scratch, and that folder must already exist. stdout comes back
    // through the pipe.
    std::string full = command + " 2>'" + errFile.string() + "'";
    std::FILE* p = ::popen(full.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    // pclose waits for the command to end, so the stderr file is complete before it is read below.
    int st = ::pclose(p);
    // If popen failed, the function has already returned, leaving status at -1 and both strings
    // empty.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream e(errFile);
    r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    return r;
}

inline std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& v)
{
    // Missing parent folders are created first, so callers can write nested names directly.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
}

// Raw archive blocks, written field by field.
struct RawArchive {
    std::vector<uint8_t> bytes;

    explicit RawArchive(uint16_t mainFlags = 0)
    {
        const uint8_t marker[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
        bytes.assign(marker, marker + 7);
        size_t start = bytes.size();
        // Two-byte CRC placeholder, overwritten by Seal once the rest of the header is in place.
        Put(0, 2);
        bytes.push_back(0x73);
        Put(mainFlags, 2);
        // The header size is 13: 2 CRC + 1 type + 2 flags + 2 size + 6 zero bytes.
        Put(13, 2);
        Put(0, 6);
        Seal(start);
    }
    // Appends the n low bytes of v, least significant first, and drops any higher bytes. For
    // example, Put(13, 2) appends 0x0D 0x00.
    void Put(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Seal(size_t start)
    {
        // The CRC covers everything from just past the CRC field to the current end, so Seal must
        // run before anything else is appended. Only the low 16 bits of the CRC-32 are kept.
        uint32_t crc = voxra::Crc32(bytes.data() + start + 2, bytes.size() - start - 2);
        bytes[start] = static_cast<uint8_t>(crc);
        bytes[start + 1] = static_cast<uint8_t>(crc >> 8);
    }
    // A file header followed by `packed`; sizes and CRC default to what `content` implies.
    void AddFile(const std::string& name, const std::vector<uint8_t>& packed, uint32_t unpSize, uint32_t crc,
                 uint8_t method = 0x30, uint16_t flags = 0x8080, uint8_t unpVer = 20)
    {
        size_t start = bytes.size();
        Put(0, 2);
        bytes.push_back(0x74);
        Put(flags, 2);
        // The header size is 32 fixed bytes (2+1+2+2+4+4+1+4+4+1+1+2+4) plus the name. Put keeps
        // only 16 bits, so longer names wrap.
        Put(32 + name.size(), 2);
        Put(packed.size(), 4);
        Put(unpSize, 4);
        bytes.push_back(2);
        Put(crc, 4);
        Put(0x00210000, 4);
        bytes.push_back(unpVer);
        bytes.push_back(method);
        Put(name.size(), 2);
        // The attribute word is 0x10 when all three flag bits 0xE0 are set, and 0x20 otherwise.
        Put((flags & 0xE0) == 0xE0 ? 0x10 : 0x20, 4);
        bytes.insert(bytes.end(), name.begin(), name.end());
        Seal(start);
        // The payload is appended after Seal, so the header CRC does not cover it.
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    void AddStored(const std::string& name, const std::vector<uint8_t>& content)
    {
        // The content is passed as its own packed bytes, with the default method 0x30.
        AddFile(name, content, static_cast<uint32_t>(content.size()), voxra::Crc32(content.data(), content.size()));
    }
};

// MSB-first bits, as the RAR 2.0 decoder reads them.
struct Bits {
    std::vector<uint8_t> bytes;
    // acc holds fewer than 8 pending bits, and count says how many.
    uint32_t acc = 0;
    int count = 0;
    void Put(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            // Bits are shifted in from the highest bit of v down. For example, Put(0b101, 3)
            // leaves acc = 0b101 with count 3.
            acc = (acc << 1) | ((v >> i) & 1);
            if (++count == 8) {
                bytes.push_back(static_cast<uint8_t>(acc));
                acc = 0;
                count = 0;
            }
        }
    }
    // Returns a copy in which a partial last byte is padded with zero low bits: the example above
    // gives 0xA0. The object is not reset, so later Put calls continue the same stream.
    std::vector<uint8_t> Done()
    {
        std::vector<uint8_t> out = bytes;
        if (count)
            out.push_back(static_cast<uint8_t>(acc << (8 - count)));
        return out;
    }
};

} // namespace archtest

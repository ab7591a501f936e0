// RAR 2.0 decompression: canonical Huffman tables read from table blocks, an LZ77 stream over
// a 1 MB window and the four-channel audio predictor. Decoding uses a 10-bit lookup table per
// Huffman table with the length-limit search only for longer codes; matches are copied in
// wide steps. Every read of packed data is bounded: bytes past the end read as zero and a
// stream that keeps reading past its end is stopped.
#include "archive/Rar20Unpack.h"
#include "archive/Rar20Format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace voxra::rar20 {
namespace {

constexpr uint32_t kWindowMask = kWindowSize - 1;
constexpr int kFastBits = 10;
// Packed data may be read a few bytes past its end (a lookahead of zeros); a stream that has
// consumed more than this beyond PACK_SIZE is damaged.
constexpr uint64_t kOverrunSlackBytes = 16;
constexpr uint32_t kMaxCopyLength = 260;

constexpr int kMaxTableSize = 4 * kAudioSymbols; // 1028

// Big-endian bit input over the packed bytes. `pos` counts bytes taken into the buffer and may
// run past `size` (those bytes are zeros), so the consumed count is always exact.
struct BitReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint64_t buf = 0;
    unsigned count = 0; // valid bits at the top of buf

    BitReader(const uint8_t* d, size_t n) : data(d), size(n) {}

    // Leaves at least 56 valid bits. True when they all came from inside the data: `pos` then
    // stays below `size`, so the stream cannot have overrun its end yet.
    inline bool Refill()
    {
        if (pos + 8 <= size) {
            uint64_t v;
            std::memcpy(&v, data + pos, 8);
            v = __builtin_bswap64(v);
            buf |= v >> count;
            pos += (63 - count) >> 3;
            count |= 56;
            return true;
        }
        while (count <= 56) {
            uint64_t b = pos < size ? data[pos] : 0;
            buf |= b << (56 - count);
            ++pos;
            count += 8;
        }
        return false;
    }
    inline uint32_t Peek16() const { return static_cast<uint32_t>(buf >> 48); }
    inline void Skip(unsigned n)
    {
        buf <<= n;
        count -= n;
    }
    inline uint32_t Take(unsigned n) // n in 1..16
    {
        uint32_t v = static_cast<uint32_t>(buf >> (64 - n));
        Skip(n);
        return v;
    }
    // Take() for n in 0..16 without a branch on n: whether a length or distance code has extra
    // bits is as unpredictable as the code itself.
    inline uint32_t TakeExtra(unsigned n)
    {
        uint32_t v = static_cast<uint32_t>((buf >> 1) >> (63 - n));
        Skip(n);
        return v;
    }
    uint64_t Consumed() const { return uint64_t(pos) * 8 - count; }
};

struct HuffTable {
    uint32_t decodeLen[16];
    uint32_t decodePos[16];
    uint32_t count;
    uint16_t fast[1 << kFastBits]; // (length << 12) | symbol; 0 = code longer than kFastBits
    uint16_t decodeNum[kLitSymbols];
};

void MakeDecodeTable(HuffTable& t, const uint8_t* lengths, int count)
{
    uint32_t lenCount[16] = {};
    for (int i = 0; i < count; ++i)
        ++lenCount[lengths[i] & 15];
    lenCount[0] = 0;
    t.count = static_cast<uint32_t>(count);
    t.decodeLen[0] = 0;
    t.decodePos[0] = 0;
    uint64_t n = 0;
    for (int k = 1; k < 16; ++k) {
        n = 2 * (n + lenCount[k]);
        uint64_t limit = n << (15 - k);
        t.decodeLen[k] = static_cast<uint32_t>(std::min<uint64_t>(limit, 0xFFFF));
        t.decodePos[k] = t.decodePos[k - 1] + lenCount[k - 1];
    }
    uint32_t next[16];
    std::memcpy(next, t.decodePos, sizeof next);
    std::memset(t.decodeNum, 0, sizeof(uint16_t) * count);
    for (int i = 0; i < count; ++i)
        if (int len = lengths[i] & 15)
            t.decodeNum[next[len]++] = static_cast<uint16_t>(i);

    // A k-bit code (k <= kFastBits) is decided by its first kFastBits bits alone: every
    // DecodeLen[k] for such k is a multiple of 1 << (16 - k).
    int k = 1;
    for (uint32_t v = 0; v < (1u << kFastBits); ++v) {
        uint32_t field = v << (16 - kFastBits);
        while (k <= kFastBits && field >= t.decodeLen[k])
            ++k;
        if (k > kFastBits) {
            std::fill(t.fast + v, t.fast + (1u << kFastBits), uint16_t(0));
            break;
        }
        uint32_t num = t.decodePos[k] + ((field - t.decodeLen[k - 1]) >> (16 - k));
        if (num >= t.count)
            num = 0;
        t.fast[v] = static_cast<uint16_t>((k << 12) | t.decodeNum[num]);
    }
}

// Needs 16 valid bits in the reader.
inline uint32_t DecodeNumber(const HuffTable& t, BitReader& br)
{
    uint32_t bits16 = br.Peek16();
    uint32_t e = t.fast[bits16 >> (16 - kFastBits)];
    if (e) {
        br.Skip(e >> 12);
        return e & 0xFFF;
    }
    uint32_t field = bits16 & 0xFFFE;
    int k = kFastBits + 1;
    while (k < 15 && field >= t.decodeLen[k])
        ++k;
    br.Skip(k);
    uint32_t num = t.decodePos[k] + ((field - t.decodeLen[k - 1]) >> (16 - k));
    if (num >= t.count)
        num = 0;
    return t.decodeNum[num];
}

struct AudioVariables {
    int k[5];
    int d[4];
    int lastDelta;
    uint32_t dif[11];
    uint32_t byteCount;
    int lastChar;
};

struct StreamState {
    HuffTable lit, dist, rep, bitLen;
    HuffTable audio[4];
    uint8_t prevLengths[kMaxTableSize];
    uint32_t oldDist[4];
    uint32_t oldDistPtr;
    uint32_t lastDist;
    uint32_t lastLength;
    bool audioMode;
    int channels;
    int curChannel;
    int channelDelta;
    AudioVariables av[4];

    void Reset()
    {
        std::memset(prevLengths, 0, sizeof prevLengths);
        std::memset(oldDist, 0, sizeof oldDist);
        oldDistPtr = lastDist = lastLength = 0;
        audioMode = false;
        channels = 1;
        curChannel = 0;
        channelDelta = 0;
        std::memset(av, 0, sizeof av);
        // Tables with no codes, so a stream that starts without a table block is still safe.
        uint8_t zeros[kLitSymbols] = {};
        MakeDecodeTable(lit, zeros, kLitSymbols);
        MakeDecodeTable(dist, zeros, kDistSymbols);
        MakeDecodeTable(rep, zeros, kRepSymbols);
        for (HuffTable& a : audio)
            MakeDecodeTable(a, zeros, kAudioSymbols);
    }
};

// False for a malformed table block: a repeat of the previous length at the first position.
bool ReadTables(StreamState& s, BitReader& br)
{
    br.Refill();
    uint32_t b = br.Peek16();
    bool audio = (b & 0x8000) != 0;
    if (!(b & 0x4000))
        std::memset(s.prevLengths, 0, sizeof s.prevLengths);
    br.Skip(2);
    int tableSize;
    if (audio) {
        s.channels = static_cast<int>((b >> 12) & 3) + 1;
        if (s.curChannel >= s.channels)
            s.curChannel = 0;
        br.Skip(2);
        tableSize = kAudioSymbols * s.channels;
    } else {
        tableSize = kLitSymbols + kDistSymbols + kRepSymbols;
    }

    uint8_t bitLengths[kBitLenSymbols];
    for (int i = 0; i < kBitLenSymbols; ++i) {
        br.Refill();
        bitLengths[i] = static_cast<uint8_t>(br.Take(4));
    }
    MakeDecodeTable(s.bitLen, bitLengths, kBitLenSymbols);

    uint8_t table[kMaxTableSize];
    for (int i = 0; i < tableSize;) {
        br.Refill();
        uint32_t sym = DecodeNumber(s.bitLen, br);
        if (sym < 16) {
            table[i] = static_cast<uint8_t>((sym + s.prevLengths[i]) & 15);
            ++i;
        } else if (sym == 16) {
            if (i == 0)
                return false; // nothing to repeat
            int n = static_cast<int>(br.Take(2)) + 3;
            for (; n > 0 && i < tableSize; --n, ++i)
                table[i] = table[i - 1];
        } else {
            int n = sym == 17 ? static_cast<int>(br.Take(3)) + 3 : static_cast<int>(br.Take(7)) + 11;
            for (; n > 0 && i < tableSize; --n, ++i)
                table[i] = 0;
        }
    }

    s.audioMode = audio;
    if (audio) {
        for (int c = 0; c < s.channels; ++c)
            MakeDecodeTable(s.audio[c], table + c * kAudioSymbols, kAudioSymbols);
    } else {
        MakeDecodeTable(s.lit, table, kLitSymbols);
        MakeDecodeTable(s.dist, table + kLitSymbols, kDistSymbols);
        MakeDecodeTable(s.rep, table + kLitSymbols + kDistSymbols, kRepSymbols);
    }
    std::memcpy(s.prevLengths, table, static_cast<size_t>(tableSize));
    return true;
}

inline uint8_t DecodeAudio(StreamState& s, int delta)
{
    AudioVariables& v = s.av[s.curChannel];
    ++v.byteCount;
    v.d[3] = v.d[2];
    v.d[2] = v.d[1];
    v.d[1] = v.lastDelta - v.d[0];
    v.d[0] = v.lastDelta;
    int p = 8 * v.lastChar + v.k[0] * v.d[0] + v.k[1] * v.d[1] + v.k[2] * v.d[2] + v.k[3] * v.d[3] +
            v.k[4] * s.channelDelta;
    p = (p >> 3) & 0xFF;
    int ch = (p - delta) & 0xFF;

    int d = static_cast<int8_t>(static_cast<uint8_t>(delta)) * 8;
    v.dif[0] += static_cast<uint32_t>(std::abs(d));
    v.dif[1] += static_cast<uint32_t>(std::abs(d - v.d[0]));
    v.dif[2] += static_cast<uint32_t>(std::abs(d + v.d[0]));
    v.dif[3] += static_cast<uint32_t>(std::abs(d - v.d[1]));
    v.dif[4] += static_cast<uint32_t>(std::abs(d + v.d[1]));
    v.dif[5] += static_cast<uint32_t>(std::abs(d - v.d[2]));
    v.dif[6] += static_cast<uint32_t>(std::abs(d + v.d[2]));
    v.dif[7] += static_cast<uint32_t>(std::abs(d - v.d[3]));
    v.dif[8] += static_cast<uint32_t>(std::abs(d + v.d[3]));
    v.dif[9] += static_cast<uint32_t>(std::abs(d - s.channelDelta));
    v.dif[10] += static_cast<uint32_t>(std::abs(d + s.channelDelta));

    s.channelDelta = v.lastDelta = static_cast<int8_t>(static_cast<uint8_t>(ch - v.lastChar));
    v.lastChar = ch;

    if ((v.byteCount & 31) == 0) {
        int best = 0;
        for (int i = 1; i < 11; ++i)
            if (v.dif[i] < v.dif[best])
                best = i;
        std::memset(v.dif, 0, sizeof v.dif);
        if (best > 0) {
            int& k = v.k[(best - 1) / 2];
            if (best & 1) {
                if (k >= -16)
                    --k;
            } else if (k < 16) {
                ++k;
            }
        }
    }
    return static_cast<uint8_t>(ch);
}

// Output straight into the file's block, for non-solid archives. The window of the format
// starts cleared, so a distance reaching before the file's first byte reads zero, and a
// distance of 0 (an unset recent distance) reads the byte one window size back.
struct LinearOutput {
    uint8_t* dst;
    size_t size;
    size_t pos = 0;

    bool Done() const { return pos >= size; }
    void Literal(uint8_t b) { dst[pos++] = b; }
    void Copy(uint32_t len, uint32_t dist)
    {
        size_t n = std::min<size_t>(len, size - pos);
        if (n == 0)
            return;
        if (dist == 0)
            dist = kWindowSize;
        size_t start = pos;
        uint8_t* d = dst + start;
        pos += n;
        if (dist > start) {
            size_t zeros = std::min<size_t>(n, dist - start);
            std::memset(d, 0, zeros);
            d += zeros;
            n -= zeros;
            if (n == 0)
                return;
        }
        const uint8_t* s = d - dist;
        if (dist >= 16) {
            // Each step reads only bytes already written; the last one may write up to 15 bytes
            // past the copy, into later output or the block's slack.
            for (size_t i = 0; i < n; i += 16)
                std::memcpy(d + i, s + i, 16);
        } else if (dist >= 8) {
            for (size_t i = 0; i < n; i += 8)
                std::memcpy(d + i, s + i, 8);
        } else if (dist == 1) {
            std::memset(d, s[0], n);
        } else {
            for (size_t i = 0; i < n; ++i)
                d[i] = s[i];
        }
    }
};

// Output through the 1 MB circular window, for solid archives where the window outlives the
// file. The whole of a copy reaches the window; the file's block gets only its first bytes.
struct WindowOutput {
    uint8_t* window;
    uint32_t wpos;
    uint8_t* dst; // may be null
    size_t size;
    size_t produced = 0;

    bool Done() const { return produced >= size; }
    void Put(uint8_t b)
    {
        window[wpos] = b;
        wpos = (wpos + 1) & kWindowMask;
        if (dst && produced < size)
            dst[produced] = b;
        ++produced;
    }
    void Literal(uint8_t b) { Put(b); }
    void Copy(uint32_t len, uint32_t dist)
    {
        uint32_t src = (wpos - dist) & kWindowMask;
        for (uint32_t i = 0; i < len; ++i) {
            Put(window[src]);
            src = (src + 1) & kWindowMask;
        }
    }
};

template <class Output>
inline void CopyString(StreamState& s, Output& out, uint32_t len, uint32_t dist)
{
    s.oldDist[s.oldDistPtr++ & 3] = dist;
    s.lastDist = dist;
    s.lastLength = len;
    out.Copy(len, dist);
}

enum class LzStop { Done, NewTable, Overrun };

// LZ symbols until the output is full, a table block follows or the data is overrun. The reader
// and the output are worked on as local copies: every byte stored into the output could alias
// their fields otherwise, and the compiler would keep the bit buffer in memory, reloading it
// for every symbol.
template <class Output>
LzStop DecodeLz(StreamState& s, BitReader& reader, Output& output, uint64_t bitLimit)
{
    BitReader br = reader;
    Output out = output;
    // Consumed() never exceeds pos * 8, so the exact count is needed only past this byte, and
    // only once the refill reaches the end of the data.
    const size_t limitPos = static_cast<size_t>(bitLimit / 8);
    LzStop stop = LzStop::Done;
    while (!out.Done()) {
        if (!br.Refill() && br.pos > limitPos && br.Consumed() > bitLimit) {
            stop = LzStop::Overrun;
            break;
        }
        uint32_t sym = DecodeNumber(s.lit, br);
        if (sym < 256) {
            out.Literal(static_cast<uint8_t>(sym));
        } else if (sym >= 270) {
            uint32_t n = sym - 270;
            uint32_t len = kLDecode[n] + 3u + br.TakeExtra(kLBits[n]);
            uint32_t d = DecodeNumber(s.dist, br);
            uint32_t dist = kDDecode[d] + 1 + br.TakeExtra(kDBits[d]);
            len += (dist >= 0x2000) + (dist >= 0x40000);
            CopyString(s, out, len, dist);
        } else if (sym == 269) {
            stop = LzStop::NewTable;
            break;
        } else if (sym == 256) {
            CopyString(s, out, s.lastLength, s.lastDist);
        } else if (sym < 261) {
            uint32_t dist = s.oldDist[(s.oldDistPtr - (sym - 256)) & 3];
            uint32_t n = DecodeNumber(s.rep, br);
            uint32_t len = kLDecode[n] + 2u + br.TakeExtra(kLBits[n]);
            len += (dist >= 0x101) + (dist >= 0x2000) + (dist >= 0x40000);
            CopyString(s, out, len, dist);
        } else {
            uint32_t n = sym - 261;
            uint32_t dist = kSDDecode[n] + 1u + br.Take(kSDBits[n]);
            CopyString(s, out, 2, dist);
        }
    }
    reader = br;
    output = out;
    return stop;
}

template <class Output>
bool DecodeStream(StreamState& s, BitReader& br, Output& out, uint64_t bitLimit)
{
    while (!out.Done()) {
        if (s.audioMode) {
            br.Refill();
            if (br.Consumed() > bitLimit)
                return false;
            uint32_t sym = DecodeNumber(s.audio[s.curChannel], br);
            if (sym == 256) {
                if (!ReadTables(s, br))
                    return false;
                continue;
            }
            out.Literal(DecodeAudio(s, static_cast<int>(sym)));
            if (++s.curChannel >= s.channels)
                s.curChannel = 0;
            continue;
        }
        switch (DecodeLz(s, br, out, bitLimit)) {
        case LzStop::Done:
            return true;
        case LzStop::Overrun:
            return false;
        case LzStop::NewTable:
            if (!ReadTables(s, br))
                return false;
            break;
        }
    }
    return true;
}

uint64_t BitLimit(size_t packSize) { return (uint64_t(packSize) + kOverrunSlackBytes) * 8; }

} // namespace

uint64_t MaxUnpackedSize(uint64_t packSize) { return (packSize + kOverrunSlackBytes) * 8 * kMaxCopyLength; }

bool UnpackFile(const uint8_t* packed, size_t packSize, uint8_t* dest, uint32_t unpSize)
{
    if (unpSize == 0)
        return true;
    auto state = std::make_unique<StreamState>();
    state->Reset();
    BitReader br(packed, packSize);
    if (!ReadTables(*state, br))
        return false;
    LinearOutput out{dest, unpSize};
    return DecodeStream(*state, br, out, BitLimit(packSize));
}

struct SolidUnpacker::Impl {
    StreamState state;
    uint8_t* window = nullptr;
    uint32_t wpos = 0;
};

SolidUnpacker::SolidUnpacker() : impl(std::make_unique<Impl>())
{
    impl->state.Reset();
    impl->window = static_cast<uint8_t*>(std::calloc(kWindowSize, 1));
}

SolidUnpacker::~SolidUnpacker() { std::free(impl->window); }

bool SolidUnpacker::Ready() const { return impl->window != nullptr; }

bool SolidUnpacker::Unpack(const uint8_t* packed, size_t packSize, uint32_t unpSize, bool continuesSolid,
                           uint8_t* dest)
{
    if (!impl->window)
        return false;
    StreamState& s = impl->state;
    if (!continuesSolid) {
        std::memset(impl->window, 0, kWindowSize);
        impl->wpos = 0;
        s.Reset();
    }
    if (unpSize == 0)
        return true;
    BitReader br(packed, packSize);
    if (!continuesSolid && !ReadTables(s, br))
        return false;
    WindowOutput out{impl->window, impl->wpos, dest, unpSize};
    bool ok = DecodeStream(s, br, out, BitLimit(packSize));
    impl->wpos = out.wpos;
    return ok;
}

} // namespace voxra::rar20

// Our RAR 2.0 packer: LZ77 over the 1 MB window with hash chains and one step of lazy
// matching, the four recent distances and the short-distance codes, then canonical Huffman
// codes limited to 15 bits (always complete) sent as table blocks, one per block of tokens.
#include "archive/RarWriter.h"
#include "archive/Rar20Format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace voxra {
namespace {

using namespace rar20;

constexpr int kTableSize = kLitSymbols + kDistSymbols + kRepSymbols;
constexpr int kMaxCodeLength = 15;
constexpr uint16_t kSymRepeatLast = 256;
constexpr uint16_t kSymNewTable = 269;

// Keep clear of the very end of the window; extractors differ in how they treat it.
constexpr uint32_t kMaxDistance = kWindowSize - 0x100;
constexpr uint32_t kMaxMatch = 257;
// Two matchers: hash chains over the last 64 KB, whose tables stay in cache, and for the rest
// of the window a table keeping the two latest positions of each 6-byte string (far matches
// only pay when they are long).
constexpr uint32_t kNearWindow = 0x10000;
constexpr int kMaxHashBits = 16;
constexpr int kMaxChain = 16;
constexpr uint32_t kNiceLength = 64;   // stop searching at a match this long
constexpr uint32_t kGoodLength = 8;    // past this, search a quarter of the chain when lazy
constexpr uint32_t kMaxLazy = 8;       // no lazy step after a match this long
constexpr size_t kBlockTokens = 0x8000;


// Length value (0..255) -> length code.
constexpr std::array<uint8_t, 256> MakeLengthCodes()
{
    std::array<uint8_t, 256> t{};
    int n = 0;
    for (int v = 0; v < 256; ++v) {
        while (n < 27 && kLDecode[n + 1] <= v)
            ++n;
        t[v] = static_cast<uint8_t>(n);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kLengthCode = MakeLengthCodes();

inline int DistanceCode(uint32_t v) // v = distance - 1
{
    return static_cast<int>(std::upper_bound(kDDecode, kDDecode + 48, v) - kDDecode) - 1;
}

inline int ShortDistanceCode(uint32_t v) // v = distance - 1, below 256
{
    return static_cast<int>(std::upper_bound(kSDDecode, kSDDecode + 8, v) - kSDDecode) - 1;
}

// What the decoder adds to a repeated-distance length, and to a long match's length.
inline uint32_t RepLengthBonus(uint32_t d) { return (d >= 0x101) + (d >= 0x2000) + (d >= 0x40000); }
inline uint32_t LongLengthBonus(uint32_t d) { return (d >= 0x2000) + (d >= 0x40000); }

int BitLength(uint32_t v) { return v ? 32 - __builtin_clz(v) : 0; }

// ---- Huffman code lengths, limited and complete ----

void BuildLengths(const uint32_t* freq, int n, int limit, uint8_t* lengths)
{
    std::vector<uint32_t> f(freq, freq + n);
    std::vector<int> used;
    for (int i = 0; i < n; ++i)
        if (f[i])
            used.push_back(i);
    // A complete code needs two symbols; add unused ones, which cost nothing but a length.
    for (int i = 0; used.size() < 2 && i < n; ++i)
        if (!f[i]) {
            f[i] = 1;
            used.push_back(i);
        }
    std::sort(used.begin(), used.end());
    std::memset(lengths, 0, static_cast<size_t>(n));

    for (;;) {
        // Two-queue Huffman over the symbols sorted by weight.
        std::vector<int> order(used);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return f[a] < f[b]; });
        size_t m = order.size();
        std::vector<uint64_t> weight(2 * m);
        std::vector<int> parent(2 * m, -1);
        for (size_t i = 0; i < m; ++i)
            weight[i] = f[order[i]];
        size_t leaf = 0, node = m, next = m;
        auto take = [&]() -> size_t {
            if (leaf < m && (node >= next || weight[leaf] <= weight[node]))
                return leaf++;
            return node++;
        };
        while (next < 2 * m - 1) {
            size_t a = take(), b = take();
            weight[next] = weight[a] + weight[b];
            parent[a] = parent[b] = static_cast<int>(next);
            ++next;
        }
        std::vector<int> depth(2 * m, 0);
        int maxDepth = 0;
        for (size_t i = 2 * m - 2; i-- > 0;) {
            depth[i] = depth[static_cast<size_t>(parent[i])] + 1;
            if (i < m)
                maxDepth = std::max(maxDepth, depth[i]);
        }
        if (maxDepth <= limit) {
            for (size_t i = 0; i < m; ++i)
                lengths[order[i]] = static_cast<uint8_t>(depth[i]);
            return;
        }
        // Too deep: flatten the weights and try again; every symbol stays in the code.
        for (int s : used)
            f[s] = (f[s] >> 1) | 1;
    }
}

// Canonical codes: shorter codes first, symbol order within a length.
void BuildCodes(const uint8_t* lengths, int n, uint16_t* codes)
{
    int count[16] = {};
    for (int i = 0; i < n; ++i)
        ++count[lengths[i]];
    count[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int k = 1; k < 16; ++k) {
        code = (code + count[k - 1]) << 1;
        next[k] = code;
    }
    for (int i = 0; i < n; ++i)
        codes[i] = lengths[i] ? static_cast<uint16_t>(next[lengths[i]]++) : 0;
}

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& o) : out(o) {}
    void Put(uint32_t value, int bits)
    {
        if (!bits)
            return;
        acc = (acc << bits) | (value & ((1ull << bits) - 1));
        count += bits;
        while (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(acc >> count));
        }
    }
    void Flush()
    {
        if (count)
            out.push_back(static_cast<uint8_t>(acc << (8 - count)));
        count = 0;
        acc = 0;
    }

private:
    std::vector<uint8_t>& out;
    uint64_t acc = 0;
    int count = 0;
};

// One coded item: a main symbol with its following fields, as the decoder reads them.
struct Token {
    uint16_t sym;
    uint8_t kind;   // 0 literal or 256, 1 long match, 2 repeated distance, 3 short distance
    uint8_t sub;    // distance code (long) or length code (repeated distance)
    uint8_t lbits;  // extra length bits (long, repeated) or short-distance bits
    uint8_t dbits;  // extra distance bits (long)
    uint16_t lextra;
    uint32_t dextra;
};

struct Match {
    uint32_t len = 0;
    uint32_t dist = 0;
    int score = 0; // estimated bits saved against literals
};

class Packer {
public:
    Packer(const uint8_t* d, size_t n) : data(d), size(n)
    {
        // Small files get small tables: clearing them would cost more than packing.
        hashBits = std::clamp(BitLength(static_cast<uint32_t>(std::min<size_t>(n, 1u << 30))) + 1, 8, kMaxHashBits);
        head.assign(size_t(1) << hashBits, -1);
        prev.assign(std::min<size_t>(n, kNearWindow), -1);
        far.assign(size_t(2) << hashBits, 0);
    }

    std::vector<uint8_t> Run()
    {
        std::vector<uint8_t> out;
        out.reserve(size / 2 + 64);
        BitWriter bw(out);
        std::vector<Token> tokens;
        tokens.reserve(kBlockTokens + 1);
        bool first = true;
        while (pos < size || first) {
            tokens.clear();
            ParseBlock(tokens);
            bool last = pos >= size;
            EmitBlock(bw, tokens, first, last);
            first = false;
        }
        bw.Flush();
        // Extractors peek up to three bytes ahead of the last code (unar fails a file whose
        // stream ends right after it); zeros there are never decoded.
        out.insert(out.end(), 3, 0);
        return out;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    size_t inserted = 0;
    int hashBits;
    std::vector<int32_t> head;  // latest position of each 4-byte hash
    std::vector<int32_t> prev;  // the position before, with the same hash (last 64 KB)
    std::vector<uint32_t> far;  // per 6-byte hash: the two latest positions + 1 (0 = none)
    uint32_t ring[4] = {};
    uint32_t ringPtr = 0;
    uint32_t lastDist = 0;
    uint32_t lastLength = 0;
    // The table of the block being emitted, needed to code the new-table symbol at its end.
    uint8_t litLengths[kLitSymbols] = {};
    uint16_t litCodes[kLitSymbols] = {};

    // Chains link positions with equal 4-byte hashes: a 3-byte match that is not one of the
    // recent distances rarely pays for its distance code, and longer keys keep chains short.
    inline uint32_t Hash(size_t p) const
    {
        uint32_t v;
        std::memcpy(&v, data + p, 4);
        return (v * 2654435761u) >> (32 - hashBits);
    }
    inline uint32_t FarHash(size_t p) const
    {
        uint64_t v;
        std::memcpy(&v, data + p, 8);
        return static_cast<uint32_t>(((v << 16) * 0x9E3779B97F4A7C15ull) >> (64 - hashBits));
    }

    void InsertUpTo(size_t end)
    {
        for (; inserted < end; ++inserted) {
            if (inserted + 8 > size)
                continue;
            uint32_t h = Hash(inserted);
            prev[inserted % kNearWindow] = head[h];
            head[h] = static_cast<int32_t>(inserted);
            // Every fourth position is enough for far matches, which are long: a repeat found
            // up to three bytes late costs three literals, and the table costs a cache miss.
            if (inserted % 4 == 0) {
                uint32_t* slot = &far[size_t(FarHash(inserted)) * 2];
                slot[1] = slot[0];
                slot[0] = static_cast<uint32_t>(inserted + 1);
            }
        }
    }

    inline uint32_t MatchLength(size_t a, size_t b, uint32_t limit) const
    {
        uint32_t n = 0;
        while (n + 8 <= limit) {
            uint64_t x, y;
            std::memcpy(&x, data + a + n, 8);
            std::memcpy(&y, data + b + n, 8);
            if (uint64_t diff = x ^ y)
                return n + static_cast<uint32_t>(__builtin_ctzll(diff) >> 3);
            n += 8;
        }
        while (n < limit && data[a + n] == data[b + n])
            ++n;
        return n;
    }

    static int LongScore(uint32_t len, uint32_t dist)
    {
        // About 6 bits per literal saved; a long match costs its symbol, its distance symbol
        // and the extra bits.
        int extra = dist > 4 ? BitLength(dist - 1) - 2 : 0;
        return 6 * static_cast<int>(len) - (13 + extra);
    }
    static int RepScore(uint32_t len) { return 6 * static_cast<int>(len) - 8; }

    // The best match at p; every position before p is in the hash chains.
    Match FindBest(size_t p, int chain)
    {
        Match best;
        uint32_t limit = static_cast<uint32_t>(std::min<size_t>(kMaxMatch, size - p));
        if (limit < 2)
            return best;
        for (int k = 1; k <= 4; ++k) {
            uint32_t d = ring[(ringPtr - k) & 3];
            if (d == 0 || d > p)
                continue;
            uint32_t len = MatchLength(p, p - d, limit);
            if (len < 2 + RepLengthBonus(d))
                continue;
            int score = RepScore(len);
            if (score > best.score)
                best = Match{len, d, score};
        }
        if (limit < 8 || p + 8 > size)
            return best;
        uint32_t bestLen = std::max<uint32_t>(best.len, 3);
        auto consider = [&](size_t cand) {
            uint32_t d = static_cast<uint32_t>(p - cand);
            if (data[cand + bestLen] != data[p + bestLen])
                return;
            uint32_t len = MatchLength(p, cand, limit);
            if (len <= bestLen || len < 3 + LongLengthBonus(d))
                return;
            int score = LongScore(len, d);
            if (score > best.score) {
                best = Match{len, d, score};
                bestLen = len;
            }
        };
        int32_t cur = head[Hash(p)];
        while (cur >= 0 && chain-- > 0 && bestLen < limit && bestLen < kNiceLength) {
            if (p - static_cast<size_t>(cur) > kNearWindow - 1)
                break;
            consider(static_cast<size_t>(cur));
            cur = prev[static_cast<size_t>(cur) % kNearWindow];
        }
        if (bestLen < kNiceLength && bestLen < limit) {
            const uint32_t* slot = &far[size_t(FarHash(p)) * 2];
            for (int i = 0; i < 2; ++i) {
                size_t cand = slot[i];
                if (cand == 0 || --cand >= p)
                    continue;
                uint32_t d = static_cast<uint32_t>(p - cand);
                if (d < kNearWindow || d > kMaxDistance || bestLen >= limit)
                    continue;
                consider(cand); // a short far match does not pay for its distance: the score says so
            }
        }
        return best;
    }

    void AddLiteral(std::vector<Token>& tokens, uint8_t b)
    {
        tokens.push_back(Token{b, 0, 0, 0, 0, 0, 0});
    }

    void AddMatch(std::vector<Token>& tokens, uint32_t len, uint32_t dist)
    {
        Token t{};
        int rep = 0;
        for (int k = 1; k <= 4; ++k)
            if (ring[(ringPtr - k) & 3] == dist) {
                rep = k;
                break;
            }
        if (len == lastLength && dist == lastDist) {
            t.sym = kSymRepeatLast;
        } else if (rep && len >= 2 + RepLengthBonus(dist)) {
            uint32_t v = len - 2 - RepLengthBonus(dist);
            int n = kLengthCode[v];
            t = Token{static_cast<uint16_t>(256 + rep), 2, static_cast<uint8_t>(n), kLBits[n], 0,
                      static_cast<uint16_t>(v - kLDecode[n]), 0};
        } else if (len == 2 && dist <= 256) {
            int n = ShortDistanceCode(dist - 1);
            t = Token{static_cast<uint16_t>(261 + n), 3, 0, kSDBits[n], 0,
                      static_cast<uint16_t>(dist - 1 - kSDDecode[n]), 0};
        } else {
            uint32_t v = len - 3 - LongLengthBonus(dist);
            int n = kLengthCode[v];
            int d = DistanceCode(dist - 1);
            t = Token{static_cast<uint16_t>(270 + n), 1, static_cast<uint8_t>(d), kLBits[n], kDBits[d],
                      static_cast<uint16_t>(v - kLDecode[n]), dist - 1 - kDDecode[d]};
        }
        tokens.push_back(t);
        ring[ringPtr++ & 3] = dist;
        lastDist = dist;
        lastLength = len;
    }

    void ParseBlock(std::vector<Token>& tokens)
    {
        while (pos < size && tokens.size() < kBlockTokens) {
            InsertUpTo(pos);
            Match m = FindBest(pos, kMaxChain);
            if (m.len == 0) {
                AddLiteral(tokens, data[pos++]);
                continue;
            }
            // One lazy step at a time: a better match one byte on makes this byte a literal.
            while (m.len < kMaxLazy && pos + 1 < size && tokens.size() + 1 < kBlockTokens) {
                InsertUpTo(pos + 1);
                Match next = FindBest(pos + 1, m.len >= kGoodLength ? kMaxChain / 4 : kMaxChain);
                if (next.score <= m.score)
                    break;
                AddLiteral(tokens, data[pos++]);
                m = next;
            }
            AddMatch(tokens, m.len, m.dist);
            pos += m.len;
        }
    }

    static void PutCode(BitWriter& bw, const uint16_t* codes, const uint8_t* lengths, int sym)
    {
        bw.Put(codes[sym], lengths[sym]);
    }

    void WriteTable(BitWriter& bw, const uint8_t* lengths)
    {
        // Run-length items: 0..15 a length, 16 repeat the previous 3..6 times,
        // 17 zeros 3..10 times, 18 zeros 11..138 times. Previous lengths are reset by the
        // header, so a length is sent as itself.
        struct Item {
            uint8_t sym, bits, extra;
        };
        std::vector<Item> items;
        for (int i = 0; i < kTableSize;) {
            uint8_t l = lengths[i];
            int run = 1;
            while (i + run < kTableSize && lengths[i + run] == l)
                ++run;
            if (l == 0 && run >= 3) {
                int left = run;
                while (left >= 3) {
                    if (left >= 11) {
                        int n = std::min(left, 138);
                        items.push_back({18, 7, static_cast<uint8_t>(n - 11)});
                        left -= n;
                    } else {
                        int n = std::min(left, 10);
                        items.push_back({17, 3, static_cast<uint8_t>(n - 3)});
                        left -= n;
                    }
                }
                for (; left > 0; --left)
                    items.push_back({0, 0, 0});
            } else {
                items.push_back({l, 0, 0});
                int left = run - 1;
                while (left >= 3) {
                    int n = std::min(left, 6);
                    items.push_back({16, 2, static_cast<uint8_t>(n - 3)});
                    left -= n;
                }
                for (; left > 0; --left)
                    items.push_back({l, 0, 0});
            }
            i += run;
        }
        uint32_t freq[kBitLenSymbols] = {};
        for (const Item& it : items)
            ++freq[it.sym];
        uint8_t bl[kBitLenSymbols];
        uint16_t bc[kBitLenSymbols];
        BuildLengths(freq, kBitLenSymbols, kMaxCodeLength, bl);
        BuildCodes(bl, kBitLenSymbols, bc);
        bw.Put(0, 2); // not audio; previous lengths reset
        for (int i = 0; i < kBitLenSymbols; ++i)
            bw.Put(bl[i], 4);
        for (const Item& it : items) {
            PutCode(bw, bc, bl, it.sym);
            bw.Put(it.extra, it.bits);
        }
    }

    void EmitBlock(BitWriter& bw, const std::vector<Token>& tokens, bool first, bool last)
    {
        uint32_t litFreq[kLitSymbols] = {}, distFreq[kDistSymbols] = {}, repFreq[kRepSymbols] = {};
        for (const Token& t : tokens) {
            ++litFreq[t.sym];
            if (t.kind == 1)
                ++distFreq[t.sub];
            else if (t.kind == 2)
                ++repFreq[t.sub];
        }
        if (!last)
            ++litFreq[kSymNewTable];
        if (!first)
            PutCode(bw, litCodes, litLengths, kSymNewTable);

        uint8_t lengths[kTableSize];
        BuildLengths(litFreq, kLitSymbols, kMaxCodeLength, lengths);
        BuildLengths(distFreq, kDistSymbols, kMaxCodeLength, lengths + kLitSymbols);
        BuildLengths(repFreq, kRepSymbols, kMaxCodeLength, lengths + kLitSymbols + kDistSymbols);
        WriteTable(bw, lengths);

        uint16_t distCodes[kDistSymbols], repCodes[kRepSymbols];
        std::memcpy(litLengths, lengths, kLitSymbols);
        BuildCodes(litLengths, kLitSymbols, litCodes);
        const uint8_t* distLengths = lengths + kLitSymbols;
        const uint8_t* repLengths = lengths + kLitSymbols + kDistSymbols;
        BuildCodes(distLengths, kDistSymbols, distCodes);
        BuildCodes(repLengths, kRepSymbols, repCodes);

        for (const Token& t : tokens) {
            PutCode(bw, litCodes, litLengths, t.sym);
            switch (t.kind) {
            case 1:
                bw.Put(t.lextra, t.lbits);
                PutCode(bw, distCodes, distLengths, t.sub);
                bw.Put(t.dextra, t.dbits);
                break;
            case 2:
                PutCode(bw, repCodes, repLengths, t.sub);
                bw.Put(t.lextra, t.lbits);
                break;
            case 3:
                bw.Put(t.lextra, t.lbits);
                break;
            default:
                break;
            }
        }
    }
};

} // namespace

std::vector<uint8_t> PackRar20(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    Packer packer(data, size);
    return packer.Run();
}

} // namespace voxra

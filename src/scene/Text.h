// Small text helpers for the fixed-size character fields of nodes, groups and descriptors:
// longer input is cut, never overflowed, and name comparisons that ignore case stay ASCII-only
// so that the user's locale cannot change which command a node understands.
#pragma once
#include <cstddef>

namespace voxra {

// Copies src into dst (capacity bytes including the terminator). Text that does not fit is cut,
// and the cut backs off to the start of a UTF-8 sequence so that no half character remains.
// A null src gives an empty field.
inline void CopyName(char* dst, size_t capacity, const char* src)
{
    if (capacity == 0) {
        return;
    }
    size_t n = 0;
    if (src) {
        while (n + 1 < capacity && src[n] != '\0') {
            ++n;
        }
        // A cut that lands on a continuation byte (10xxxxxx) split a character: drop its
        // leading bytes too (at most three; longer runs are not UTF-8 and are cut as bytes).
        if (src[n] != '\0') {
            size_t lead = n;
            while (lead > 0 && n - lead < 4 && (static_cast<unsigned char>(src[lead]) & 0xC0) == 0x80) {
                --lead;
            }
            if ((static_cast<unsigned char>(src[lead]) & 0xC0) == 0xC0) {
                n = lead;
            }
        }
        for (size_t i = 0; i < n; ++i) {
            dst[i] = src[i];
        }
    }
    dst[n] = '\0';
}

template <size_t N>
inline void CopyName(char (&dst)[N], const char* src)
{
    CopyName(dst, N, src);
}

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal texts ignoring the case of the ASCII letters; null equals only null or "".
inline bool EqualsNoCase(const char* a, const char* b)
{
    if (!a) {
        a = "";
    }
    if (!b) {
        b = "";
    }
    for (; *a && *b; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) {
            return false;
        }
    }
    return *a == *b;
}

} // namespace voxra

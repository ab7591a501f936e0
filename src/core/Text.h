// Small text helpers for the fixed-size character fields of nodes, groups, descriptors and
// resource references: longer input is cut, never overflowed, and name comparisons that ignore
// case stay ASCII-only so that the user's locale cannot change which names match.
#pragma once
#include <cstddef>

namespace voxra {

// Copies text into a fixed field, cutting what does not fit; the field always ends in a zero.
// A cut backs off to the start of a UTF-8 sequence, so no half character remains. A null text
// gives an empty field.
void CopyName(char* field, size_t fieldSize, const char* text);
template <size_t N> void CopyName(char (&field)[N], const char* text) { CopyName(field, N, text); }

// Letter case ignored, ASCII letters only, whatever the locale; null equals only null or "".
bool EqualsNoCase(const char* a, const char* b);
// Letter case folded for ASCII only, whatever the user's locale.
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool EndsWithNoCase(const char* text, const char* suffix);

} // namespace voxra

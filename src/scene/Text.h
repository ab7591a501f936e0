// Small text helpers for the fixed-size character fields of nodes, groups and descriptors:
// longer input is cut, never overflowed, and name comparisons that ignore case stay ASCII-only
// so that the user's locale cannot change which command a node understands.
#pragma once
// CopyName and EqualsNoCase come from here: the program has one definition of each.
#include "render/ResourcePath.h"

namespace voxra {

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace voxra

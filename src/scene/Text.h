// Small text helpers for the fixed-size character fields of nodes, groups and descriptors:
// longer input is cut, never overflowed, and name comparisons that ignore case stay ASCII-only
// so that the user's locale cannot change which command a node understands. The program has
// one definition of each (CopyName, EqualsNoCase, AsciiLower), in the resource-path helpers.
#pragma once
#include "render/ResourcePath.h"

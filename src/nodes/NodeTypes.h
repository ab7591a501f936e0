// The built-in node and modifier types, registered as one start-up sequence.
#pragma once

namespace voxra {

// Registers every built-in node and modifier type in start-up order, ahead of any type
// registered before. Later calls do nothing. Every program calls it once at start.
void RegisterBuiltinNodeTypes();

} // namespace voxra

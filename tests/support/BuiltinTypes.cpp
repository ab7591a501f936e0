// Registers the built-in node types in a test executable during static initialisation, as the
// programs do at start, so every test sees them whatever it registers itself.
#include "nodes/NodeTypes.h"

namespace {
const bool kBuiltinTypesRegistered = (voxra::RegisterBuiltinNodeTypes(), true);
}

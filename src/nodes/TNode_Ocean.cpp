// The Ocean node type's descriptor record.
#include "nodes/TNode_Ocean.h"

namespace voxra {

// Registers the type as not copyable and drawn in the World pass while running, with no position,
// scale or bounds display.
TNode_Ocean_Desc::TNode_Ocean_Desc()
    : NodeType({.typeName = "Ocean",
          .listKind = kListGeomObj,
          .category = "Enviroment",
          .label = "Ocean",
          .guiFile = "Data\\Editor\\Node GUI\\Ocean_GUI.txt",
          .copyable = false,
          .drawnWhenRunning = true,
          .hasPosition = false,
          .hasScale = false,
          .drawPriority = DrawPriority::World,
          .showBounds = false})
{
}

} // namespace voxra

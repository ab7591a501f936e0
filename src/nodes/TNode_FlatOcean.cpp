// The FlatOcean node type's descriptor record.
#include "nodes/TNode_FlatOcean.h"

namespace voxra {

// Not copyable and without a position, scale or bounds box, drawn while the scene runs; the
// category string is spelled as it stands.
TNode_FlatOcean_Desc::TNode_FlatOcean_Desc()
    : NodeType({.typeName = "FlatOcean",
          .listKind = kListGeomObj,
          .category = "Enviroment",
          .label = "FlatOcean",
          .guiFile = "Data\\Editor\\Node GUI\\FlatOcean_GUI.txt",
          .copyable = false,
          .drawnWhenRunning = true,
          .hasPosition = false,
          .hasScale = false,
          .drawPriority = DrawPriority::World,
          .showBounds = false})
{
}

} // namespace voxra

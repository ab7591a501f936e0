// The Terrain node type's descriptor record.
#include "nodes/TNode_Terra.h"

namespace voxra {

// Not copyable; it has position and scale and is drawn while running at World priority. Unlike the
// other descriptors, no type group is set.
TNode_Terra_Desc::TNode_Terra_Desc()
    : NodeType({.typeName = "Terrain",
          .listKind = kListGeomObj,
          .category = "Geometry",
          .label = "Terrain",
          .guiFile = "Data\\Editor\\Node GUI\\Terra_GUI.txt",
          .copyable = false,
          .drawnWhenRunning = true,
          .hasPosition = true,
          .hasScale = true,
          .drawPriority = DrawPriority::World})
{
}

} // namespace voxra

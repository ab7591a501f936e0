// The Track node type's descriptor record.
#include "nodes/TNode_Track.h"

namespace voxra {

TNode_Track_Desc::TNode_Track_Desc()
    : NodeType({.typeName = "Track",
          .listKind = kListGeomObj,
          .category = "Track",
          .label = "Track",
          .guiFile = "Data\\Editor\\Node GUI\\Track_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = false,
          .hasPosition = true,
          .hasScale = false,
          .drawPriority = DrawPriority::Objects,
          .typeGroup = GroupName::Track,
          .showBounds = false})
{
}

} // namespace voxra

// The DirectionLight node type's descriptor record.
#include "nodes/TNode_DirectionLight.h"

namespace voxra {

TNode_DirectionLight_Desc::TNode_DirectionLight_Desc()
    : NodeType({.typeName = "DirectionLight",
          .listKind = kListGeomObj,
          .category = "Lighting",
          .label = "Direction",
          .guiFile = "Data\\Editor\\Node GUI\\DirectionLight_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = false,
          .hasPosition = true,
          .hasScale = false,
          .drawPriority = DrawPriority::World,
          .typeGroup = GroupName::DirectionLight})
{
}

} // namespace voxra

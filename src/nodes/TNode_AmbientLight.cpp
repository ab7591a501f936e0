// The AmbientLight node type's descriptor record.
#include "nodes/TNode_AmbientLight.h"

namespace voxra {

TNode_AmbientLight_Desc::TNode_AmbientLight_Desc()
    : NodeType({.typeName = "AmbientLight",
          .listKind = kListGeomObj,
          .category = "Lighting",
          .label = "Ambient",
          .guiFile = "Data\\Editor\\Node GUI\\AmbientLight_GUI.txt",
          .copyable = false,
          .drawnWhenRunning = false,
          .hasPosition = true,
          .hasScale = false,
          .drawPriority = DrawPriority::World,
          .typeGroup = GroupName::AmbientLight})
{
}

} // namespace voxra

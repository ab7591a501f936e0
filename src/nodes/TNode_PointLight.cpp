// The PointLight node type's descriptor record.
#include "nodes/TNode_PointLight.h"

namespace voxra {

TNode_PointLight_Desc::TNode_PointLight_Desc()
    : NodeType({.typeName = "PointLight",
          .listKind = kListGeomObj,
          .category = "Lighting",
          .label = "Point",
          .guiFile = "Data\\Editor\\Node GUI\\PointLight_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = false,
          .hasPosition = true,
          .hasScale = false,
          .drawPriority = DrawPriority::World,
          .typeGroup = GroupName::PointLight})
{
}

} // namespace voxra

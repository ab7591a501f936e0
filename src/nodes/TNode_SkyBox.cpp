// The SkyBox node type's descriptor record.
#include "nodes/TNode_SkyBox.h"

namespace voxra {

TNode_SkyBox_Desc::TNode_SkyBox_Desc()
    : NodeType({.typeName = "SkyBox",
          .listKind = kListGeomObj,
          .category = "Enviroment",
          .label = "SkyBox",
          .guiFile = "Data\\Editor\\Node GUI\\SkyBox_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = true,
          .hasPosition = false,
          .hasScale = false,
          .drawPriority = DrawPriority::SkyBox,
          .typeGroup = GroupName::SkyBox,
          .showBounds = false})
{
}

} // namespace voxra

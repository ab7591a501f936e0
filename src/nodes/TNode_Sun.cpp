// The Sun node type's descriptor record.
#include "nodes/TNode_Sun.h"

namespace voxra {

TNode_Sun_Desc::TNode_Sun_Desc()
    : NodeType({.typeName = "Sun",
          .listKind = kListGeomObj,
          .category = "Enviroment",
          .label = "Sun",
          .guiFile = "Data\\Editor\\Node GUI\\Sun_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = true,
          .hasPosition = true,
          .hasScale = false,
          .drawPriority = DrawPriority::Sun,
          .typeGroup = GroupName::Sun})
{
}

} // namespace voxra

// The Triger node type's descriptor record.
#include "nodes/TNode_Triger.h"

namespace voxra {

TNode_Triger_Desc::TNode_Triger_Desc()
    : NodeType({.typeName = "Triger",
          .listKind = kListGeomObj,
          .category = "Logic",
          .label = "Triger",
          .guiFile = "Data\\Editor\\Node GUI\\Triger_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = false,
          .hasPosition = true,
          .hasScale = false,
          .typeGroup = GroupName::Trigger})
{
}

} // namespace voxra

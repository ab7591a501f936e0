// The Model node type's descriptor record.
#include "nodes/TNode_Model.h"

namespace voxra {

TNode_Model_Desc::TNode_Model_Desc()
    : NodeType({.typeName = "Model",
          .listKind = kListGeomObj,
          .category = "Geometry",
          .label = "Model",
          .guiFile = "Data\\Editor\\Node GUI\\Model_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = true,
          .hasPosition = true,
          .hasScale = true,
          .drawPriority = DrawPriority::Objects,
          .typeGroup = GroupName::Model})
{
}

} // namespace voxra

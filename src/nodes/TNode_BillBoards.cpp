// The BillBoards node type's descriptor record.
#include "nodes/TNode_BillBoards.h"

namespace voxra {

TNode_BillBoards_Desc::TNode_BillBoards_Desc()
    : NodeType({.typeName = "BillBoards",
          .listKind = kListGeomObj,
          .category = "Geometry",
          .label = "BillBoards",
          .guiFile = "Data\\Editor\\Node GUI\\BillBoards_GUI.txt",
          .copyable = false,
          .drawnWhenRunning = true,
          .hasPosition = false,
          .hasScale = false,
          .drawPriority = DrawPriority::Decals})
{
}

} // namespace voxra

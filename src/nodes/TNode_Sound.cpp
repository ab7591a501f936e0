// The Sound node type's descriptor record.
#include "nodes/TNode_Sound.h"

namespace voxra {

TNode_Sound_Desc::TNode_Sound_Desc()
    : NodeType({.typeName = "Sound",
          .listKind = kListGeomObj,
          .category = "Sound",
          .label = "SFX",
          .guiFile = "Data\\Editor\\Node GUI\\Sound_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = false,
          .hasPosition = true,
          .hasScale = false,
          .drawPriority = DrawPriority::World,
          .typeGroup = GroupName::Sound})
{
}

} // namespace voxra

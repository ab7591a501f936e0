// The Music node type's descriptor record.
#include "nodes/TNode_Music.h"

namespace voxra {

TNode_Music_Desc::TNode_Music_Desc()
    : NodeType({.typeName = "Music",
          .listKind = kListGeomObj,
          .category = "Sound",
          .label = "Music",
          .guiFile = "Data\\Editor\\Node GUI\\Music_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = false,
          .hasPosition = false,
          .hasScale = false,
          .typeGroup = GroupName::Sound})
{
}

} // namespace voxra

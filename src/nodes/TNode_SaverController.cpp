// The SaverController node type's descriptor record.
#include "nodes/TNode_SaverController.h"

namespace voxra {

TNode_SaverController_Desc::TNode_SaverController_Desc()
    : NodeType({.typeName = "SaverController",
          .listKind = kListSceneController,
          .category = "Screen Saver",
          .label = "Controller",
          .guiFile = "Data\\Editor\\Node GUI\\SaverController_GUI.txt",
          .copyable = false,
          .drawnWhenRunning = true,
          .hasPosition = false,
          .hasScale = false,
          .clones = false})
{
}

} // namespace voxra

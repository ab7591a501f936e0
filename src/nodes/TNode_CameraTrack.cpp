// The CameraTrack node type's descriptor record.
#include "nodes/TNode_CameraTrack.h"

namespace voxra {

TNode_CameraTrack_Desc::TNode_CameraTrack_Desc()
    : NodeType({.typeName = "CameraTrack",
          .listKind = kListGeomObj,
          .category = "Cameras",
          .label = "TrackCam",
          .guiFile = "Data\\Editor\\Node GUI\\CameraTrack_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = false,
          .hasPosition = false,
          .hasScale = false,
          .drawPriority = DrawPriority::Objects,
          .typeGroup = GroupName::CameraTrack,
          .showBounds = false})
{
}

} // namespace voxra

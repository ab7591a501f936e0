// The Reflection modifier type's descriptor record and the node types it attaches to.
#include "nodes/TNode_GFX_Reflection.h"

namespace voxra {

TNode_GFX_Reflection_Desc::TNode_GFX_Reflection_Desc()
    : GfxType({.typeName = "Reflection",
          .guiFile = "Data\\Editor\\Node GUI\\GFX_Reflection_GUI.txt",
          .ownerGroup = GroupName::ReflectedGeometry})
{
    AddAttachableType("Model");
    AddAttachableType("SkyBox");
    AddAttachableType("Terrain");
}

} // namespace voxra

// The Decals modifier type's descriptor record and the node types it attaches to.
#include "nodes/TNode_GFX_TerraDecal.h"

namespace voxra {

TNode_GFX_TerraDecal_Desc::TNode_GFX_TerraDecal_Desc()
    : GfxType({.typeName = "Decals",
          .guiFile = "Data\\Editor\\Node GUI\\GFX_TerraDecals_GUI.txt",
          .drawPriority = DrawPriority::Decals})
{
    AddAttachableType("Terrain");
}

} // namespace voxra

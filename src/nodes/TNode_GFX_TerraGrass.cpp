// The Grass modifier type's descriptor record and the node types it attaches to.
#include "nodes/TNode_GFX_TerraGrass.h"

namespace voxra {

TNode_GFX_TerraGrass_Desc::TNode_GFX_TerraGrass_Desc()
    : GfxType({.typeName = "Grass",
          .guiFile = "Data\\Editor\\Node GUI\\GFX_TerraGrass_GUI.txt",
          .drawPriority = DrawPriority::Decals})
{
    AddAttachableType("Terrain");
}

} // namespace voxra

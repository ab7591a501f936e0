// The PtL Flare modifier type's descriptor record and the node types it attaches to.
#include "nodes/TNode_GFX_PL_Flare.h"

namespace voxra {

TNode_GFX_PL_Flare_Desc::TNode_GFX_PL_Flare_Desc()
    : GfxType({.typeName = "PtL Flare",
          .guiFile = "Data\\Editor\\Node GUI\\GFX_PL_Flare_GUI.txt",
          .drawPriority = DrawPriority::Particles})
{
    AddAttachableType("PointLight");
}

} // namespace voxra

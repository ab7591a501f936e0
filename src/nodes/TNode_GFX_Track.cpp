// The Track modifier type's descriptor record and the node types it attaches to.
#include "nodes/TNode_GFX_Track.h"

namespace voxra {

TNode_GFX_Track_Desc::TNode_GFX_Track_Desc()
    : GfxType({.typeName = "Track",
          .guiFile = "Data\\Editor\\Node GUI\\GFX_Track_GUI.txt"})
{
    AddAttachableType("Model");
    AddAttachableType("PointLight");
    AddAttachableType("ParticaleEmmiter");
    AddAttachableType("ParticaleBoxEmmiter");
    AddAttachableType("ParticaleModelEmmiter");
    AddAttachableType("ParticaleModelBoxEmmiter");
}

} // namespace voxra

// The Fade node type's descriptor record and its colour properties.
#include "nodes/TNode_Fade.h"

namespace voxra {

TNode_Fade_Desc::TNode_Fade_Desc()
    : NodeType({.typeName = "Fade",
                .category = "PostProcess",
                .label = "Fade",
                .guiFile = "Data\\Editor\\Node GUI\\Fade_GUI.txt",
                .drawPriority = DrawPriority::Overlay,
                .valuePanel = "IDD_Fade"},
               {Prop<&TNode_Fade::R>("R"), Prop<&TNode_Fade::G>("G"), Prop<&TNode_Fade::B>("B")})
{
}

} // namespace voxra

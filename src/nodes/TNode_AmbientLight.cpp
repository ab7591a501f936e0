// The AmbientLight node type: its descriptor record, colour and editor icon.
#include "nodes/TNode_AmbientLight.h"

namespace voxra {

// Not copyable and not drawn while the scene runs. It has a position but no scale, and its three
// colour channels are the only table properties, each tied to its panel control.
TNode_AmbientLight_Desc::TNode_AmbientLight_Desc()
    : NodeType({.typeName = "AmbientLight",
                .listKind = kListGeomObj,
                .category = "Lighting",
                .label = "Ambient",
                .guiFile = "Data\\Editor\\Node GUI\\AmbientLight_GUI.txt",
                .copyable = false,
                .drawnWhenRunning = false,
                .hasPosition = true,
                .hasScale = false,
                .drawPriority = DrawPriority::World,
                .typeGroup = GroupName::AmbientLight},
               {Prop<&TNode_AmbientLight::R>("R", "IDAL_R"), Prop<&TNode_AmbientLight::G>("G", "IDAL_G"),
                Prop<&TNode_AmbientLight::B>("B", "IDAL_B")})
{
}

void TNode_AmbientLight::Init()
{
    KitNode::Init();
    // The icon mesh comes from the editor mesh folder. Its placement waits for Update.
    icon.Load("fonar.EMD");
    // Two rebuilds are queued for the first Update.
    dirtyCount = 2;
}

void TNode_AmbientLight::Update(float)
{
    // The whole count is drained in one call, each pass doing the same rebuild, and it ends at 0.
    while (dirtyCount > 0) {
        --dirtyCount;
        // The ambient light's icon bounds are the mesh box as it stands, not turned by the
        // rotation.
        icon.Rebuild(*this, false);
    }
}

void TNode_AmbientLight::Render() { icon.Draw(*this); }

} // namespace voxra

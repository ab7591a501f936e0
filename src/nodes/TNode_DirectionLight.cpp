// The DirectionLight node type: descriptor record, colour, direction and editor icon.
#include "nodes/TNode_DirectionLight.h"

#include "scene/SceneFile.h"

namespace voxra {

// Registers the type for the geometry list with a position but no scale, copyable, and not drawn
// while the scene runs. Its typeGroup puts every instance into the DirectionLight group, which the
// per-pixel lighting passes read.
TNode_DirectionLight_Desc::TNode_DirectionLight_Desc()
    : NodeType({.typeName = "DirectionLight",
                .listKind = kListGeomObj,
                .category = "Lighting",
                .label = "Direction",
                .guiFile = "Data\\Editor\\Node GUI\\DirectionLight_GUI.txt",
                .copyable = true,
                .drawnWhenRunning = false,
                .hasPosition = true,
                .hasScale = false,
                .drawPriority = DrawPriority::World,
                .typeGroup = GroupName::DirectionLight})
{
}

// The base clone runs first. The colour is copied only when both the source and the copy really
// are direction lights; otherwise the copy is returned with its default white.
TNode* TNode_DirectionLight_Desc::Clone(const TNode& source) const
{
    TNode* copy = NodeType::Clone(source);
    auto* from = dynamic_cast<const TNode_DirectionLight*>(&source);
    auto* to = dynamic_cast<TNode_DirectionLight*>(copy);
    if (from && to) {
        to->R = from->R;
        to->G = from->G;
        to->B = from->B;
    }
    return copy;
}

void TNode_DirectionLight::Init()
{
    KitNode::Init();
    icon.Load("arrow.EMD");
    position = {0.0f, 0.0f, 0.0f};
    // Makes the next Update rebuild the icon twice before it stops rebuilding.
    dirtyCount = 2;
}

void TNode_DirectionLight::SaveProperties(XmlWriter& writer)
{
    // The rotation block comes before the colour, and LoadProperties reads them back in this same
    // order.
    nodeshared::WriteRotationBlock(writer, rotation);
    writer.WriteFloat(5, "R", R);
    writer.WriteFloat(5, "G", G);
    writer.WriteFloat(5, "B", B);
}

void TNode_DirectionLight::LoadProperties(const TiXmlElement& properties)
{
    nodeshared::ReadRotationBlock(properties, rotation);
    ReadFloat(properties, "R", R);
    ReadFloat(properties, "G", G);
    ReadFloat(properties, "B", B);
    // Marks the icon stale so the next Update rebuilds it with the rotation that was just loaded.
    dirtyCount = 2;
}

void TNode_DirectionLight::Update(float)
{
    // Each pending count is one rebuild. The loop drains dirtyCount to zero, so later updates do
    // nothing until something sets it again.
    while (dirtyCount > 0) {
        --dirtyCount;
        icon.Rebuild(*this, true);
    }
}

void TNode_DirectionLight::Render() { icon.Draw(*this); }

// With an identity rotation this is (0, -1, 0), straight down; the transform applies only the
// rotation part.
Vector3 TNode_DirectionLight::Direction() const { return Vec3TransformNormal({0.0f, -1.0f, 0.0f}, rotation); }

} // namespace voxra

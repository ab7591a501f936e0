// The kit's shared steps: the standard scene registrations and the table-backed value container.
#include "scene/NodeKit.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

// Only types with a draw priority enter the render queue, and renderPriority records that bucket:
// a record with DrawPriority::Decals gives 11. showBounds is always taken from the record, and the
// type group is joined only when the record names one.
void JoinScene(TNode& node, const NodeTypeInfo& info)
{
    if (info.drawPriority != DrawPriority::None) {
        node.renderPriority = info.drawPriority;
        AddToRenderQueue(&node, &TNode::Render, info.drawPriority);
    }
    node.showBounds = info.showBounds;
    if (info.typeGroup)
        AddToTypeGroup(&node, info.typeGroup);
}

// Tests the same record fields as JoinScene, so it removes only the registrations JoinScene made
// for this record; showBounds and renderPriority are left as they are.
void LeaveScene(TNode& node, const NodeTypeInfo& info)
{
    if (info.drawPriority != DrawPriority::None)
        RemoveFromRenderQueue(&node, &TNode::Render);
    if (info.typeGroup)
        RemoveFromTypeGroup(&node, info.typeGroup);
}

void AttachGfx(TNode_GFX& gfx, TNode& owner, const GfxTypeInfo& info)
{
    if (info.drawPriority != DrawPriority::None)
        AddToRenderQueue(&gfx, &TNode_GFX::Render, info.drawPriority);
    gfx.owner = &owner;
    // The owner, not the modifier, joins ownerGroup, so the owner can be found through that group
    // while the modifier is attached.
    if (info.ownerGroup)
        AddToTypeGroup(&owner, info.ownerGroup);
}

void DetachGfx(TNode_GFX& gfx, const GfxTypeInfo& info)
{
    if (info.drawPriority != DrawPriority::None)
        RemoveFromRenderQueue(&gfx, &TNode_GFX::Render);
    // A modifier never attached has a null owner, so no group removal is tried for it.
    if (info.ownerGroup && gfx.owner)
        RemoveFromTypeGroup(gfx.owner, info.ownerGroup);
}

// PropertyList is a std::span, so the container keeps a view of the caller's table and not a copy;
// the table must outlive the container.
PropertyValueContainer::PropertyValueContainer(const char* panelName, PropertyList properties)
    : panelName(panelName), properties(properties)
{
}

void PropertyValueContainer::Declare()
{
    // Clearing first is what lets Declare run again without duplicating entries.
    entries.clear();
    for (const PropertyDef& p : properties) {
        // The container carries numbers and flags only; text stays with the scene file.
        if (p.kind == PropertyKind::Text)
            continue;
        // Any kind other than Bool, Int and Text becomes Float.
        ValueType type = p.kind == PropertyKind::Bool ? ValueType::Bool
                         : p.kind == PropertyKind::Int ? ValueType::Int
                                                       : ValueType::Float;
        Add(type, p.name, p.controlId);
    }
}

void PropertyValueContainer::Bind()
{
    size_t entry = 0;
    // Uses the same Text filter as Declare, so entry n pairs with the n-th non-Text row: for rows
    // Text, Bool, Float, entry 0 is the Bool and entry 1 is the Float.
    for (const PropertyDef& p : properties) {
        if (p.kind == PropertyKind::Text)
            continue;
        // Stops when there are fewer entries than non-Text rows, for example when Declare has not
        // run.
        if (entry >= entries.size())
            break;
        // A node of another type binds to nothing, never to someone else's memory.
        entries[entry++].field = boundNode ? p.Field(*boundNode) : nullptr;
    }
}

} // namespace voxra

// Base behaviour of nodes, modifiers, modifier descriptors and value containers.
#include "scene/Node.h"

#include "scene/RenderQueue.h"
#include "core/Text.h"
#include "scene/TypeGroups.h"

#include <cstring>

namespace voxra {

// A node owns its modifiers and deletes them. It also takes itself out of the render queue and the
// type groups.
TNode::~TNode()
{
    for (TNode_GFX* gfx : modifiers) {
        delete gfx;
    }
    modifiers.clear();
    GetRenderQueue().RemoveAll(this);
    GetTypeGroups().RemoveAll(this);
}

void TNode::SetSelected(bool flag) { selected = flag; }
void TNode::Init() {}
void TNode::SaveProperties(XmlWriter&) {}
void TNode::LoadProperties(const TiXmlElement&) {}
void TNode::Render() {}

void TNode::RenderModifiers()
{
    for (size_t i = 0; i < modifiers.size(); ++i) {
        modifiers[i]->Render();
    }
}

// The setters below set dirtyCount to 2, so a change stays flagged for the next two Update calls.
void TNode::Update(float)
{
    if (dirtyCount > 0) {
        --dirtyCount;
    }
}

const char* TNode::GetName() const { return name; }
void TNode::SetName(const char* text) { CopyName(name, text); }
void TNode::SetVisible(bool flag) { visible = flag; }
bool TNode::IsVisible() const { return visible; }
void TNode::SetActive(bool flag) { active = flag; }
bool TNode::IsActive() const { return active; }
void TNode::SetEditContext(EditedTransform* transform) { editContext = transform; }
// Types with a transform exchange it with the edited-transform record; the base has none to give.
void TNode::PullEditorTransform() {}
void TNode::PushEditorTransform() {}
void TNode::ProcessPanel() {}
void TNode::ShowPanel(bool) {}
void TNode::UpdatePanel() {}
void TNode::MouseInput(const MouseState&) {}
void TNode::KeyboardInput() {}

void TNode::SetPosition(float x, float y, float z)
{
    position = {x, y, z};
    dirtyCount = 2;
}

// The y step is subtracted, so a positive dy lowers position.y.
void TNode::Move(float dx, float dy, float dz)
{
    position.x += dx;
    position.y -= dy;
    position.z += dz;
    dirtyCount = 2;
}

// Angles are in degrees. The current rotation is multiplied by X, then Y, then Z in that order, so
// the result depends on that order.
void TNode::Rotate(float ax, float ay, float az)
{
    rotation = rotation * MatrixRotationX(ax * kDegToRad);
    rotation = rotation * MatrixRotationY(ay * kDegToRad);
    rotation = rotation * MatrixRotationZ(az * kDegToRad);
    dirtyCount = 2;
}

// Only the first non-zero step among dx, dy and dz is used, and scale is kept uniform with a floor
// of 0.01. For example, scale.x 0.5 with ScaleBy(0, -0.6, 0.2) gives 0.5 - 0.6 = -0.1, raised to
// 0.01 on all three axes. A zero step still copies x into y and z and marks the node dirty.
void TNode::ScaleBy(float dx, float dy, float dz)
{
    float step = dx != 0.0f ? dx : dy != 0.0f ? dy : dz;
    if (step != 0.0f) {
        float s = scale.x + step;
        scale.x = s < 0.01f ? 0.01f : s;
    }
    scale.y = scale.x;
    scale.z = scale.x;
    dirtyCount = 2;
}

void TNode::Start() {}
void TNode::Stop() {}

// Commands match in any letter case. Anything else is ignored here, as are the number and text
// arguments.
void TNode::Command(const char* command, int, const char*)
{
    if (EqualsNoCase(command, "Show")) {
        SetVisible(true);
    } else if (EqualsNoCase(command, "Hide")) {
        SetVisible(false);
    } else if (EqualsNoCase(command, "Activate")) {
        SetActive(true);
    } else if (EqualsNoCase(command, "Deactivate")) {
        SetActive(false);
    }
}

void TNode::Release() {}

// A modifier also takes itself out of the render queue. Its node's destructor deletes it first and
// then removes the node.
TNode_GFX::~TNode_GFX() { GetRenderQueue().RemoveAll(this); }

void TNode_GFX::SetSelected(bool flag) { selected = flag; }
void TNode_GFX::SaveProperties(XmlWriter&) {}
void TNode_GFX::LoadProperties(const TiXmlElement&) {}
void TNode_GFX::AttachTo(TNode& node) { owner = &node; }
void TNode_GFX::Update(float) {}
void TNode_GFX::Render() {}
void TNode_GFX::SetEditContext(EditedTransform* transform) { editContext = transform; }
void TNode_GFX::PullEditorTransform() {}
// A modifier with handles of its own sets up the edited-transform record here; the base has none.
void TNode_GFX::ConfigureGizmo() {}
void TNode_GFX::ProcessPanel() {}
void TNode_GFX::ShowPanel(bool) {}
void TNode_GFX::UpdatePanel() {}
void TNode_GFX::MouseInput(const MouseState&) {}
void TNode_GFX::KeyboardInput() {}
void TNode_GFX::Start() {}
void TNode_GFX::Stop() {}
void TNode_GFX::Release() {}

// All name slots start zeroed, so unused entries hold empty strings.
TNode_GFX_Desc::TNode_GFX_Desc() { std::memset(attachable, 0, sizeof(attachable)); }

const char* TNode_GFX_Desc::GetAttachableType(int i) const
{
    // An index outside 0..attachableCount-1 gives an empty string, not an error.
    return (i >= 0 && i < attachableCount) ? attachable[i] : "";
}

int TNode_GFX_Desc::GetAttachableTypeCount() const { return attachableCount; }

bool TNode_GFX_Desc::AddAttachableType(const char* typeName)
{
    // Refuses once kMaxAttachableTypes names are stored; earlier entries are kept.
    if (attachableCount >= kMaxAttachableTypes) {
        return false;
    }
    CopyName(attachable[attachableCount++], typeName);
    return true;
}

// Copies the shared base state only. The modifiers of `to`, which its destructor deletes, stay its
// own, as do its selection and edit context.
void CopyNodeBase(const TNode& from, TNode& to)
{
    to.activeOnStartUp = from.activeOnStartUp;
    to.showOnStartUp = from.showOnStartUp;
    to.visible = from.visible;
    to.active = from.active;
    to.position = from.position;
    to.scale = from.scale;
    to.rotation = from.rotation;
    to.dirtyCount = from.dirtyCount;
    std::memcpy(to.name, from.name, sizeof(to.name));
    to.showBounds = from.showBounds;
    std::memcpy(to.bounds, from.bounds, sizeof(to.bounds));
    to.world = from.world;
}

// Entries keep the order of the Add calls, and repeated names are added again.
void TValueContainer::Add(ValueType type, const char* entryName, const char* controlId)
{
    ValueEntry entry;
    entry.type = type;
    CopyName(entry.name, entryName);
    CopyName(entry.controlId, controlId);
    entries.push_back(entry);
}

} // namespace voxra

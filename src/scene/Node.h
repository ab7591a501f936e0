// The node model: the base classes of every node type, every modifier type and their type
// descriptors, and the generic property table that the scene file reads and writes without
// knowing the type. Virtual operations are declared in the order the node types rely on.
#pragma once
#include "core/Math.h"
#include "scene/Property.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TiXmlElement;

namespace voxra {

struct EditedTransform;
class XmlWriter;
class TNode_Desc;
class TNode_GFX;
class TNode_GFX_Desc;
struct MouseState;

constexpr size_t kNodeNameSize = 256;

class TNode {
public:
    TNode() = default;
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    // Deletes the modifiers still attached and drops any render-queue entry or type-group
    // membership the type left behind, so nothing keeps a pointer to a deleted node.
    virtual ~TNode();

    virtual void SetSelected(bool flag);
    // Called once by the descriptor's Create: priorities, render queue, type group, defaults.
    virtual void Init();
    // Writes the type's own property elements at indent level 5.
    virtual void SaveProperties(XmlWriter& writer);
    // Reads the type's own properties from the node's "Properties" element.
    virtual void LoadProperties(const TiXmlElement& properties);
    virtual void Render();
    virtual void RenderModifiers();
    // seconds: elapsed time (0 for the update right after loading).
    virtual void Update(float seconds);
    virtual const char* GetName() const;
    virtual void SetName(const char* text);
    virtual void SetVisible(bool flag);
    virtual bool IsVisible() const;
    virtual void SetActive(bool flag);
    virtual bool IsActive() const;
    virtual void SetEditContext(EditedTransform* transform);
    virtual void PullEditorTransform();
    virtual void PushEditorTransform();
    virtual void ProcessPanel();
    virtual void ShowPanel(bool show);
    virtual void UpdatePanel();
    virtual void MouseInput(const MouseState& mouse);
    virtual void KeyboardInput();
    virtual void SetPosition(float x, float y, float z);
    // The y step is subtracted: screen-style dy from the editor.
    virtual void Move(float dx, float dy, float dz);
    // Degrees; rotation = rotation * Rx * Ry * Rz.
    virtual void Rotate(float ax, float ay, float az);
    // Uniform scale step taken from the first non-zero argument.
    virtual void ScaleBy(float dx, float dy, float dz);
    virtual void Start();
    virtual void Stop();
    // Names compare without regard to case; the base knows Show, Hide, Activate, Deactivate.
    virtual void Command(const char* name, int count, const char* parameter);
    // Undoes what Init registered; called before the node is deleted.
    virtual void Release();
    virtual const TNode_Desc& GetDesc() const = 0;

    int32_t renderPriority = 0;
    EditedTransform* editContext = nullptr;
    bool capturesMouse = false;
    bool activeOnStartUp = true;
    bool showOnStartUp = true;
    bool visible = true;
    bool active = false;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 scale{1.0f, 1.0f, 1.0f};
    Matrix rotation;
    int32_t dirtyCount = 2;
    char name[kNodeNameSize] = {};
    bool showBounds = true;
    // max x, min x, max y, min y, max z, min z
    float bounds[6] = {0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f};
    Matrix world;
    bool drawnByModifier = false;
    bool selected = false;
    // Owned; in attachment order, which is also the saved order.
    std::vector<TNode_GFX*> modifiers;
};

class TNode_GFX {
public:
    TNode_GFX() = default;
    TNode_GFX(const TNode_GFX&) = delete;
    TNode_GFX& operator=(const TNode_GFX&) = delete;
    // Drops any render-queue entry the type left behind.
    virtual ~TNode_GFX();

    virtual void SetSelected(bool flag);
    virtual void SaveProperties(XmlWriter& writer);
    virtual void LoadProperties(const TiXmlElement& properties);
    virtual void AttachTo(TNode& node);
    virtual void Update(float seconds);
    virtual void Render();
    virtual void SetEditContext(EditedTransform* transform);
    virtual void PullEditorTransform();
    virtual void ConfigureGizmo();
    virtual void ProcessPanel();
    virtual void ShowPanel(bool show);
    virtual void UpdatePanel();
    virtual void MouseInput(const MouseState& mouse);
    virtual void KeyboardInput();
    virtual void Start();
    virtual void Stop();
    virtual void Release();
    virtual const TNode_GFX_Desc& GetDesc() const = 0;

    EditedTransform* editContext = nullptr;
    bool capturesMouse = false;
    TNode* owner = nullptr;
    bool selected = false;
};

class TValueContainer;

// One object per node type: its name, editor metadata, and how to make and copy instances.
class TNode_Desc {
public:
    virtual ~TNode_Desc() = default;
    virtual bool IsCopyable() const = 0;
    virtual const char* GetTypeName() const = 0;
    // "GeomObj" (SceneObjects) or "SceneController" (SceneControllers).
    virtual const char* GetListKind() const = 0;
    virtual bool IsDrawnWhenRunning() const = 0;
    virtual bool HasPosition() const = 0;
    virtual bool HasScale() const = 0;
    virtual const char* GetGuiFile() const = 0;
    virtual const char* GetCategory() const = 0;
    virtual const char* GetLabel() const = 0;
    // A new node of the type with its Init done.
    virtual TNode* Create() const = 0;
    // A new node with the source's settings; the copy starts with no modifiers. Null when the
    // type cannot be copied that way.
    virtual TNode* Clone(const TNode& source) const = 0;
    virtual TValueContainer* GetValueContainer() const { return nullptr; }
    // The type's own properties, written and read by the scene file after the base ones.
    virtual PropertyList Properties() const { return {}; }
};

constexpr int kMaxAttachableTypes = 20;
constexpr size_t kAttachableNameSize = 64;

class TNode_GFX_Desc {
public:
    TNode_GFX_Desc();
    virtual ~TNode_GFX_Desc() = default;
    virtual const char* GetTypeName() const = 0;
    // "" outside 0 to count - 1.
    virtual const char* GetAttachableType(int i) const;
    virtual int GetAttachableTypeCount() const;
    // False when the list is full; names longer than 63 characters are cut.
    virtual bool AddAttachableType(const char* name);
    virtual bool AllowsSeveral() const { return false; }
    virtual const char* GetGuiFile() const = 0;
    // A new, unattached modifier.
    virtual TNode_GFX* Create() const = 0;
    virtual TNode_GFX* Clone(const TNode_GFX& source) const = 0;
    virtual void CopyProperties(const TNode_GFX& from, TNode_GFX& to) const {}
    virtual PropertyList Properties() const { return {}; }

private:
    char attachable[kMaxAttachableTypes][kAttachableNameSize];
    int attachableCount = 0;
};

// Copies the base fields a clone shares with its source: name, flags, transform, bounds. Not
// copied: registrations (the copy's own Init made them), selection, the editor's gizmo, the
// drawn-by-modifier flag and the modifiers, which belong to one node only.
void CopyNodeBase(const TNode& from, TNode& to);

enum class ValueType : int32_t { Bool = 0, Int = 1, Float = 2 };

struct ValueEntry {
    ValueType type = ValueType::Float;
    // Bound field of the current node; null until Bind.
    void* field = nullptr;
    char name[256] = {};
    char controlId[128] = {};
};

// A table of named properties bound to fields of one node, so the scene file and the panels
// can move them without knowing the type.
class TValueContainer {
public:
    virtual ~TValueContainer() = default;
    virtual const char* GetPanelName() const = 0;
    // Creates the entries. Starts from an empty table, so declaring again (each scene reset,
    // each selection in the editor) never duplicates them.
    virtual void Declare() = 0;
    // Points every entry at the bound node's field, or at nothing when no node of the right
    // type is bound.
    virtual void Bind() = 0;

    void SetNode(TNode& node) { boundNode = &node; }
    TNode* GetNode() const { return boundNode; }
    void Add(ValueType type, const char* name, const char* controlId);
    const std::vector<ValueEntry>& Entries() const { return entries; }

protected:
    TNode* boundNode = nullptr;
    std::vector<ValueEntry> entries;
};

} // namespace voxra

// The kit every node and modifier type is built from: the descriptor's metadata written once as
// a record, Instance/Create/Clone provided by the kit, the standard scene registrations (render
// queue, type group) made from that record, and one property table per type from which the
// scene file, Clone and the value container are all derived.
#pragma once
#include "scene/Node.h"
#include "scene/Property.h"

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace voxra {

// Render-queue buckets, drawn in ascending order.
namespace DrawPriority {
constexpr int32_t SkyBox = -14;
constexpr int32_t World = 0;      // lights, terrain, water, sound markers
constexpr int32_t Objects = 1;    // models, track and camera-track icons
constexpr int32_t Lighting = 10;  // per-pixel lighting passes
constexpr int32_t Decals = 11;    // billboards, terrain decals, grass
constexpr int32_t Particles = 12; // emitters and flares
constexpr int32_t Sun = 20;
constexpr int32_t Overlay = 22;   // the full-screen fade
constexpr int32_t None = INT32_MIN; // not in the render queue
} // namespace DrawPriority

// Type-group names through which node types find each other.
namespace GroupName {
inline constexpr const char* AmbientLight = "AmbientLight";
inline constexpr const char* CameraTrack = "CameraTrack";
inline constexpr const char* DirectionLight = "DirectionLight";
inline constexpr const char* Model = "Model";
inline constexpr const char* ParticleEmitter = "ParticaleEmmiter";
inline constexpr const char* PointLight = "PointLight";
inline constexpr const char* ReflectedGeometry = "ReflectedGeometry";
inline constexpr const char* SkyBox = "SkyBox";
inline constexpr const char* Sound = "SFX";
inline constexpr const char* Sun = "Sun";
inline constexpr const char* Track = "Track";
inline constexpr const char* Trigger = "Triger";
} // namespace GroupName

// The two node lists of a scene, as descriptors name them.
inline constexpr const char* kListGeomObj = "GeomObj";
inline constexpr const char* kListSceneController = "SceneController";

// Everything a node type's descriptor answers, in one record.
struct NodeTypeInfo {
    const char* typeName = "";
    const char* listKind = kListGeomObj;
    const char* category = "";
    const char* label = "";
    const char* guiFile = "";
    bool copyable = false;
    bool drawnWhenRunning = true;
    bool hasPosition = false;
    bool hasScale = false;
    int32_t drawPriority = DrawPriority::None;
    const char* typeGroup = nullptr;
    bool showBounds = true;
    // False for a type with one node per scene: Clone then gives null.
    bool clones = true;
    // The value container's panel name; types without one have no container.
    const char* valuePanel = nullptr;
};

// Enters the render queue and type group the record names (Init), and leaves them (Release).
void JoinScene(TNode& node, const NodeTypeInfo& info);
void LeaveScene(TNode& node, const NodeTypeInfo& info);

// A value container whose entries are the type's property table.
class PropertyValueContainer final : public TValueContainer {
public:
    PropertyValueContainer(const char* panelName, PropertyList properties);
    const char* GetPanelName() const override { return panelName; }
    void Declare() override;
    void Bind() override;

private:
    const char* panelName;
    PropertyList properties;
};

// Descriptor of a node type: Self is the descriptor class, Node the node class it makes.
template <class Self, class Node>
class NodeType : public TNode_Desc {
public:
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const Self& Instance()
    {
        static const Self* desc = new Self;
        return *desc;
    }

    NodeType(const NodeTypeInfo& info, std::initializer_list<PropertyDef> properties = {})
        : info(info), properties(properties),
          container(info.valuePanel ? new PropertyValueContainer(info.valuePanel, this->properties) : nullptr)
    {
        if (container)
            container->Declare();
    }

    const NodeTypeInfo& Info() const { return info; }
    bool IsCopyable() const override { return info.copyable; }
    const char* GetTypeName() const override { return info.typeName; }
    const char* GetListKind() const override { return info.listKind; }
    bool IsDrawnWhenRunning() const override { return info.drawnWhenRunning; }
    bool HasPosition() const override { return info.hasPosition; }
    bool HasScale() const override { return info.hasScale; }
    const char* GetGuiFile() const override { return info.guiFile; }
    const char* GetCategory() const override { return info.category; }
    const char* GetLabel() const override { return info.label; }
    PropertyList Properties() const override { return properties; }
    TValueContainer* GetValueContainer() const override { return container; }

    TNode* Create() const override
    {
        auto* node = new Node;
        node->Init();
        return node;
    }

    TNode* Clone(const TNode& source) const override
    {
        if (!info.clones)
            return nullptr;
        TNode* copy = Create();
        CopyNodeBase(source, *copy);
        CopyProperties(properties, source, *copy);
        return copy;
    }

private:
    NodeTypeInfo info;
    std::vector<PropertyDef> properties;
    PropertyValueContainer* container; // lives as long as the descriptor: for ever
};

// Base of a node class: the standard registrations and the descriptor look-up. A type with
// more to do in Init or Release calls these first.
template <class Desc>
class KitNode : public TNode {
public:
    void Init() override { JoinScene(*this, Desc::Instance().Info()); }
    void Release() override { LeaveScene(*this, Desc::Instance().Info()); }
    const TNode_Desc& GetDesc() const override { return Desc::Instance(); }
};

// Everything a modifier type's descriptor answers, in one record. Attachable node types are
// added in the descriptor's constructor (AddAttachableType).
struct GfxTypeInfo {
    const char* typeName = "";
    const char* guiFile = "";
    bool allowsSeveral = false;
    int32_t drawPriority = DrawPriority::None;
    // A group the owner joins while the modifier is attached ("ReflectedGeometry").
    const char* ownerGroup = nullptr;
};

void AttachGfx(TNode_GFX& gfx, TNode& owner, const GfxTypeInfo& info);
void DetachGfx(TNode_GFX& gfx, const GfxTypeInfo& info);

template <class Self, class Gfx>
class GfxType : public TNode_GFX_Desc {
public:
    static const Self& Instance()
    {
        static const Self* desc = new Self;
        return *desc;
    }

    GfxType(const GfxTypeInfo& info, std::initializer_list<PropertyDef> properties = {})
        : info(info), properties(properties)
    {
    }

    const GfxTypeInfo& Info() const { return info; }
    const char* GetTypeName() const override { return info.typeName; }
    const char* GetGuiFile() const override { return info.guiFile; }
    bool AllowsSeveral() const override { return info.allowsSeveral; }
    PropertyList Properties() const override { return properties; }

    TNode_GFX* Create() const override { return new Gfx; }
    TNode_GFX* Clone(const TNode_GFX& source) const override
    {
        TNode_GFX* copy = Create();
        voxra::CopyProperties(properties, source, *copy);
        return copy;
    }
    void CopyProperties(const TNode_GFX& from, TNode_GFX& to) const override
    {
        voxra::CopyProperties(properties, from, to);
    }

private:
    GfxTypeInfo info;
    std::vector<PropertyDef> properties;
};

template <class Desc>
class KitGfx : public TNode_GFX {
public:
    void AttachTo(TNode& node) override { AttachGfx(*this, node, Desc::Instance().Info()); }
    void Release() override { DetachGfx(*this, Desc::Instance().Info()); }
    const TNode_GFX_Desc& GetDesc() const override { return Desc::Instance(); }
};

} // namespace voxra

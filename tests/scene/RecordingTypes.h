// Node and modifier types for the scene tests that write every call the scene makes into one
// shared log, so the order of Start, Stop, Update, Render and loading can be checked exactly.
// They are registered once, after the built-in types (see RegistryTest.cpp).
#pragma once
#include "scene/Scene.h"
#include "core/Text.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace voxra::scenetest {

inline std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}

inline void Record(const std::string& what) { CallLog().push_back(what); }

class RecordingNodeDesc;

// Logs "<Call>:<name>" for every scene-facing operation.
class RecordingNode : public TNode {
public:
    explicit RecordingNode(const RecordingNodeDesc& d) : desc(d) {}
    void Init() override;
    void SaveProperties(XmlWriter& writer) override
    {
        Record("SaveProperties:" + std::string(name));
        writer.WriteInt(5, "Extra", extra);
    }
    void LoadProperties(const TiXmlElement& properties) override
    {
        Record("LoadProperties:" + std::string(name));
        ReadInt(properties, "Extra", extra);
    }
    void Render() override { Record("Render:" + std::string(name)); }
    void Update(float seconds) override
    {
        Record("Update:" + std::string(name));
        TNode::Update(seconds);
    }
    void SetVisible(bool flag) override
    {
        Record("SetVisible:" + std::string(name) + (flag ? ":1" : ":0"));
        TNode::SetVisible(flag);
    }
    void SetActive(bool flag) override
    {
        Record("SetActive:" + std::string(name) + (flag ? ":1" : ":0"));
        TNode::SetActive(flag);
    }
    void MouseInput(const MouseState&) override { Record("MouseInput:" + std::string(name)); }
    void KeyboardInput() override { Record("KeyboardInput:" + std::string(name)); }
    void Start() override { Record("Start:" + std::string(name)); }
    void Stop() override { Record("Stop:" + std::string(name)); }
    void Release() override;
    const TNode_Desc& GetDesc() const override;

    const RecordingNodeDesc& desc;
    int32_t extra = 0;
};

// noQueue: the node does not enter the render queue (like a trigger or the controller).
class RecordingNodeDesc final : public TNode_Desc {
public:
    RecordingNodeDesc(const char* typeName, const char* listKind, bool drawnWhenRunning, int32_t priority,
                      bool noQueue = false)
        : type(typeName), kind(listKind), drawn(drawnWhenRunning), prio(priority), queued(!noQueue)
    {
    }
    bool IsCopyable() const override { return true; }
    const char* GetTypeName() const override { return type; }
    const char* GetListKind() const override { return kind; }
    bool IsDrawnWhenRunning() const override { return drawn; }
    bool HasPosition() const override { return true; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override { return ""; }
    const char* GetCategory() const override { return "Test"; }
    const char* GetLabel() const override { return type; }
    TNode* Create() const override
    {
        auto* node = new RecordingNode(*this);
        node->Init();
        return node;
    }
    TNode* Clone(const TNode& source) const override
    {
        TNode* copy = Create();
        CopyNodeBase(source, *copy);
        return copy;
    }

    const char* type;
    const char* kind;
    bool drawn;
    int32_t prio;
    bool queued;
};

inline void RecordingNode::Init()
{
    renderPriority = desc.prio;
    if (desc.queued) {
        AddToRenderQueue(this, &TNode::Render, desc.prio);
    }
}

inline void RecordingNode::Release()
{
    Record("Release:" + std::string(name));
    RemoveFromRenderQueue(this, &TNode::Render);
}

inline const TNode_Desc& RecordingNode::GetDesc() const { return desc; }

// Moves a node's draw entry to another priority bucket.
inline void Requeue(TNode& node, int32_t priority)
{
    RemoveFromRenderQueue(&node, &TNode::Render);
    node.renderPriority = priority;
    AddToRenderQueue(&node, &TNode::Render, priority);
}

class RecordingGfxDesc;

// Logs "<Call>:<owner name>/<tag>"; drawsOwner makes it draw in its node's place at priority 10
// like per-pixel lighting.
class RecordingGfx : public TNode_GFX {
public:
    explicit RecordingGfx(const RecordingGfxDesc& d) : desc(d) {}
    std::string Who() const;
    void SaveProperties(XmlWriter& writer) override { writer.WriteFloat(5, "Strength", strength); }
    void LoadProperties(const TiXmlElement& properties) override
    {
        Record("LoadProperties:" + Who());
        ReadFloat(properties, "Strength", strength);
    }
    void AttachTo(TNode& node) override;
    void Update(float) override { Record("Update:" + Who()); }
    void Render() override { Record("Render:" + Who()); }
    void Start() override { Record("Start:" + Who()); }
    void Stop() override { Record("Stop:" + Who()); }
    void Release() override;
    const TNode_GFX_Desc& GetDesc() const override;

    const RecordingGfxDesc& desc;
    float strength = 0.0f;
};

class RecordingGfxDesc final : public TNode_GFX_Desc {
public:
    RecordingGfxDesc(const char* typeName, bool drawsOwner, bool several = false)
        : type(typeName), draws(drawsOwner), allowsSeveral(several)
    {
        AddAttachableType("RecNode");
        AddAttachableType("RecController");
    }
    const char* GetTypeName() const override { return type; }
    bool AllowsSeveral() const override { return allowsSeveral; }
    const char* GetGuiFile() const override { return ""; }
    TNode_GFX* Create() const override { return new RecordingGfx(*this); }
    TNode_GFX* Clone(const TNode_GFX&) const override { return Create(); }

    const char* type;
    bool draws;
    bool allowsSeveral;
};

inline std::string RecordingGfx::Who() const
{
    return std::string(owner ? owner->GetName() : "?") + "/" + desc.GetTypeName();
}

inline void RecordingGfx::AttachTo(TNode& node)
{
    owner = &node;
    Record("AttachTo:" + Who());
    if (desc.draws) {
        AddToRenderQueue(this, &TNode_GFX::Render, 10);
        node.drawnByModifier = true;
    }
}

inline void RecordingGfx::Release()
{
    Record("Release:" + Who());
    if (desc.draws) {
        RemoveFromRenderQueue(this, &TNode_GFX::Render);
        owner->drawnByModifier = false;
    }
}

inline const TNode_GFX_Desc& RecordingGfx::GetDesc() const { return desc; }

// The registered test types. "RecNode" is drawn while running at priority 1, "RecIcon" only
// while editing at priority 0, "RecController" goes to SceneControllers and is never queued.
// "RecGfx" records; "RecDrawGfx" draws its node in the node's place; "RecMany" allows several.
inline const RecordingNodeDesc& RecNodeDesc()
{
    static const auto* d = new RecordingNodeDesc("RecNode", "GeomObj", true, 1);
    return *d;
}
inline const RecordingNodeDesc& RecIconDesc()
{
    static const auto* d = new RecordingNodeDesc("RecIcon", "GeomObj", false, 0);
    return *d;
}
inline const RecordingNodeDesc& RecControllerDesc()
{
    static const auto* d = new RecordingNodeDesc("RecController", "SceneController", true, 0, true);
    return *d;
}
inline const RecordingGfxDesc& RecGfxDesc()
{
    static const auto* d = new RecordingGfxDesc("RecGfx", false);
    return *d;
}
inline const RecordingGfxDesc& RecDrawGfxDesc()
{
    static const auto* d = new RecordingGfxDesc("RecDrawGfx", true);
    return *d;
}
inline const RecordingGfxDesc& RecManyDesc()
{
    static const auto* d = new RecordingGfxDesc("RecMany", false, true);
    return *d;
}

// Registers the test types once, after the built-in ones; later calls do nothing.
inline bool RegisterRecordingTypes()
{
    static const bool done = RegisterNodeDesc(RecNodeDesc()) && RegisterNodeDesc(RecIconDesc()) &&
                             RegisterNodeDesc(RecControllerDesc()) && RegisterGfxDesc(RecGfxDesc()) &&
                             RegisterGfxDesc(RecDrawGfxDesc()) && RegisterGfxDesc(RecManyDesc());
    return done;
}

// Creates a node of a registered type with a name, appended to the list its kind names.
inline TNode* AddNode(const char* type, const char* nodeName)
{
    TNode* node = CreateNode(type);
    if (!node) {
        return nullptr;
    }
    node->SetName(nodeName);
    Scene& scene = GetScene();
    bool controller = std::string(node->GetDesc().GetListKind()) == "SceneController";
    (controller ? scene.SceneControllers() : scene.SceneObjects()).push_back(node);
    return node;
}

inline TNode_GFX* AddGfx(TNode& node, const char* type)
{
    TNode_GFX* gfx = CreateGfx(type);
    if (!gfx) {
        return nullptr;
    }
    gfx->AttachTo(node);
    node.modifiers.push_back(gfx);
    return gfx;
}

// Leaves the process-wide scene stopped and empty, the camera at the origin and the log clear.
class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterRecordingTypes();
        ResetAll();
    }
    void TearDown() override { ResetAll(); }
    static void ResetAll()
    {
        GetScene().Stop();
        GetScene().Clear();
        GetScene().SetEditorHooks({});
        SceneCamera = {};
        CallLog().clear();
    }
};

} // namespace voxra::scenetest

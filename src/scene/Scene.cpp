// The scene's lists and passes, and loading and saving the scene file. Loading is defensive:
// the file may come from anyone, so it is size- and depth-checked before the XML parser sees it,
// and every node or modifier it names is created only through the registries.
#include "scene/Scene.h"

#include "core/MouseState.h"
#include "core/Text.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace voxra {

SceneCameraValues SceneCamera;

namespace {

// Real scenes stay far below this; it only keeps a damaged or hostile file from exhausting
// memory (the parser needs several times the file size).
constexpr size_t kMaxSceneFileBytes = 128u * 1024u * 1024u;

// The parser recurses once per nesting level. Scene files nest seven levels deep; anything
// near this limit is not a scene file, and far deeper nesting would overflow the stack.
constexpr int kMaxNesting = 256;

constexpr size_t kParserPadding = 16;

bool ReadWholeFile(const char* path, std::string& bytes)
{
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        return false;
    }
    bytes.clear();
    char chunk[65536];
    bool ok = true;
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof(chunk), f);
        if (got > 0) {
            if (bytes.size() + got > kMaxSceneFileBytes) {
                ok = false;
                break;
            }
            bytes.append(chunk, got);
        }
        if (got < sizeof(chunk)) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

bool IsAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

size_t FindFrom(const std::string& text, const char* what, size_t from)
{
    size_t pos = text.find(what, from);
    return pos == std::string::npos ? text.size() : pos + std::strlen(what);
}

bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i) {
        if (at + i >= text.size() || AsciiLower(text[at + i]) != AsciiLower(prefix[i])) {
            return false;
        }
    }
    return true;
}

// Mirrors how the XML parser tells markup apart closely enough to bound its recursion: only a
// start tag the parser would read as an element opens a level, and only there is a quoted
// attribute value skipped. Where the two could disagree this errs towards counting deeper.
bool NestingWithinLimit(const std::string& text)
{
    int depth = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (StartsWithNoCase(text, i, "<!--")) {
            i = FindFrom(text, "-->", i + 4);
            continue;
        }
        if (StartsWithNoCase(text, i, "<![CDATA[")) {
            i = FindFrom(text, "]]>", i + 9);
            continue;
        }
        unsigned char next = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (next == '/') {
            if (depth > 0) {
                --depth;
            }
            i = FindFrom(text, ">", i + 2);
            continue;
        }
        if (!(IsAsciiAlpha(next) || next == '_' || next >= 0x80)) {
            // Declarations, document types and anything else the parser skips up to '>'.
            i = FindFrom(text, ">", i + 1);
            continue;
        }
        size_t j = i + 1;
        char quote = 0;
        bool afterEquals = false;
        while (j < n) {
            char c = text[j];
            if (quote) {
                if (c == quote) {
                    quote = 0;
                }
            } else if (c == '>') {
                break;
            } else if (afterEquals && (c == '"' || c == '\'')) {
                quote = c;
                afterEquals = false;
            } else if (c == '=') {
                afterEquals = true;
            } else if (!(c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
                afterEquals = false;
            }
            ++j;
        }
        bool selfClosing = j < n && text[j - 1] == '/';
        if (!selfClosing && ++depth > kMaxNesting) {
            return false;
        }
        i = j < n ? j + 1 : n;
    }
    return true;
}

bool HasModifierOfType(const TNode& node, const char* typeName)
{
    for (const TNode_GFX* gfx : node.modifiers) {
        if (std::strcmp(gfx->GetDesc().GetTypeName(), typeName) == 0) {
            return true;
        }
    }
    return false;
}

void ReleaseAndDelete(std::vector<TNode*>& list)
{
    for (TNode* node : list) {
        for (TNode_GFX* gfx : node->modifiers) {
            gfx->Release();
            delete gfx;
        }
        node->modifiers.clear();
        node->Release();
        delete node;
    }
    list.clear();
}

} // namespace

Vector3 SceneCameraDirection()
{
    float a = SceneCamera.alpha * kDegToRad;
    float b = SceneCamera.betta * kDegToRad;
    return {std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)};
}

Scene& GetScene()
{
    static Scene* scene = new Scene;
    return *scene;
}

bool IsSceneRunning() { return GetScene().IsRunning(); }

TNode* FindNodeByName(const char* name)
{
    if (!name) {
        return nullptr;
    }
    Scene& scene = GetScene();
    for (const std::vector<TNode*>* list : {&scene.SceneObjects(), &scene.SceneControllers()}) {
        for (TNode* node : *list) {
            if (std::strcmp(node->GetName(), name) == 0) {
                return node;
            }
        }
    }
    return nullptr;
}

void Scene::Reset()
{
    for (int i = 0; i < NodeDescCount(); ++i) {
        if (TValueContainer* container = NodeDescAt(i)->GetValueContainer()) {
            container->Declare();
        }
    }
    if (hooks.rebuildPanels) {
        hooks.rebuildPanels();
    }
    // Nodes left in the lists would otherwise be lost to everyone yet stay in the render queue.
    ReleaseAndDelete(controllers);
    ReleaseAndDelete(objects);
    selectedNode = nullptr;
    selectedModifier = nullptr;
}

void Scene::Clear()
{
    ReleaseAndDelete(controllers);
    ReleaseAndDelete(objects);
    selectedNode = nullptr;
    selectedModifier = nullptr;
}

int32_t Scene::CountNodes() const
{
    int32_t count = 0;
    for (const std::vector<TNode*>* list : {&controllers, &objects}) {
        for (const TNode* node : *list) {
            count += 1 + static_cast<int32_t>(node->modifiers.size());
        }
    }
    return count;
}

void Scene::Start()
{
    if (running) {
        return;
    }
    savedCamera[0] = SceneCamera.alpha;
    savedCamera[1] = SceneCamera.betta;
    savedCamera[2] = SceneCamera.xc;
    savedCamera[3] = SceneCamera.yc;
    savedCamera[4] = SceneCamera.zc;
    running = true;
    for (std::vector<TNode*>* list : {&controllers, &objects}) {
        for (size_t i = 0; i < list->size(); ++i) {
            TNode* node = (*list)[i];
            node->Start();
            node->SetVisible(node->showOnStartUp);
            node->SetActive(node->activeOnStartUp);
            for (size_t m = 0; m < node->modifiers.size(); ++m) {
                node->modifiers[m]->Start();
            }
        }
    }
}

void Scene::Stop()
{
    if (!running) {
        return;
    }
    running = false;
    for (std::vector<TNode*>* list : {&controllers, &objects}) {
        for (size_t i = 0; i < list->size(); ++i) {
            TNode* node = (*list)[i];
            node->Stop();
            for (size_t m = 0; m < node->modifiers.size(); ++m) {
                node->modifiers[m]->Stop();
            }
        }
    }
    SceneCamera.alpha = savedCamera[0];
    SceneCamera.betta = savedCamera[1];
    SceneCamera.xc = savedCamera[2];
    SceneCamera.yc = savedCamera[3];
    SceneCamera.zc = savedCamera[4];
}

void Scene::Update(float seconds)
{
    for (std::vector<TNode*>* list : {&controllers, &objects}) {
        for (size_t i = 0; i < list->size(); ++i) {
            TNode* node = (*list)[i];
            node->Update(seconds);
            for (size_t m = 0; m < node->modifiers.size(); ++m) {
                node->modifiers[m]->Update(seconds);
            }
        }
    }
}

void Scene::Render()
{
    if (!running && hooks.drawEditing) {
        hooks.drawEditing(false);
    }
    // Indices rather than iterators: a draw may register something new.
    const std::vector<RenderBucket>& buckets = GetRenderQueue().Buckets();
    for (size_t b = 0; b < buckets.size(); ++b) {
        for (size_t e = 0; e < buckets[b].entries.size(); ++e) {
            RenderEntry entry = buckets[b].entries[e];
            if (entry.gfx) {
                if (entry.gfx->owner && entry.gfx->owner->IsVisible()) {
                    (entry.gfx->*entry.gfxDraw)();
                }
            } else if (entry.node) {
                TNode* node = entry.node;
                if (node->IsVisible() && !node->drawnByModifier &&
                    (!running || node->GetDesc().IsDrawnWhenRunning())) {
                    (node->*entry.nodeDraw)();
                }
            }
        }
    }
    if (!running && hooks.drawEditing) {
        hooks.drawEditing(true);
    }
}

void Scene::EditorMouse(const MouseState& mouse)
{
    if (running) {
        for (size_t i = 0; i < controllers.size(); ++i) {
            controllers[i]->MouseInput(mouse);
        }
        return;
    }
    if (hooks.mouse) {
        hooks.mouse(mouse);
    }
}

void Scene::EditorKeyboard(bool escapePressed)
{
    if (running) {
        for (size_t i = 0; i < controllers.size(); ++i) {
            controllers[i]->KeyboardInput();
        }
        if (escapePressed) {
            Stop();
        }
        return;
    }
    if (hooks.keyboard) {
        hooks.keyboard();
    }
}

void Scene::RecordLocation(const char* path)
{
    std::string p = path ? path : "";
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    std::string rest = p;
    // Only a path that really lies below the working directory loses it; anything else keeps
    // its own folder rather than being cut at an arbitrary length.
    if (!ec && !cwd.empty() && p.size() > cwd.size() && p.compare(0, cwd.size(), cwd) == 0 &&
        (p[cwd.size()] == '/' || p[cwd.size()] == '\\' || cwd.back() == '/' || cwd.back() == '\\')) {
        rest = p.substr(cwd.size());
    }
    size_t sep = rest.find_last_of("\\/");
    if (sep == std::string::npos) {
        folder.clear();
        fileName = rest;
    } else {
        folder = rest.substr(0, sep + 1);
        fileName = rest.substr(sep + 1);
    }
}

int32_t Scene::Load(const char* path)
{
    RecordLocation(path);
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        return kSceneFail;
    }
    return LoadFromMemory(bytes.data(), bytes.size());
}

int32_t Scene::LoadFromMemory(const char* data, size_t size)
{
    if (!data || size > kMaxSceneFileBytes) {
        return kSceneFail;
    }
    // The parser wants a terminated string; text after a NUL byte is not read. It also steps
    // over a UTF-8 character by its lead byte alone, so a lead byte just before the end takes
    // it up to three bytes past the terminator: trailing NULs keep those reads inside the
    // buffer and end the parse there.
    std::string bytes(data, size);
    if (!NestingWithinLimit(bytes)) {
        return kSceneFail;
    }
    bytes.append(kParserPadding, '\0');
    TiXmlDocument doc;
    doc.Parse(bytes.c_str());
    if (doc.Error()) {
        return kSceneFail;
    }
    const TiXmlElement* root = doc.FirstChildElement("Scene");
    if (!root) {
        return kSceneFail;
    }
    // The expected total only; the lists do not depend on it.
    int32_t expectedNodes = 0;
    ReadInt(*root, "NumofNodes", expectedNodes);
    ReadFloat(*root, "xc", SceneCamera.xc);
    ReadFloat(*root, "yc", SceneCamera.yc);
    ReadFloat(*root, "zc", SceneCamera.zc);
    ReadFloat(*root, "alpha", SceneCamera.alpha);
    ReadFloat(*root, "betta", SceneCamera.betta);
    if (const TiXmlElement* list = root->FirstChildElement("SceneObjects")) {
        LoadNodeList(*list, objects);
    }
    if (const TiXmlElement* list = root->FirstChildElement("SceneControllers")) {
        LoadNodeList(*list, controllers);
    }
    Update(0.0f);
    return 0;
}

void Scene::LoadNodeList(const TiXmlElement& list, std::vector<TNode*>& target)
{
    for (const TiXmlElement* element = list.FirstChildElement("Node"); element;
         element = element->NextSiblingElement("Node")) {
        const char* typeName = FindVal(*element, "Type");
        TNode* node = CreateNode(typeName ? typeName : "");
        if (!node) {
            continue;
        }
        const TNode_Desc& desc = node->GetDesc();
        if (const char* nodeName = FindVal(*element, "Name")) {
            node->SetName(nodeName);
        }
        if (const TiXmlElement* props = element->FirstChildElement("Properties")) {
            ReadBool(*props, "ActiveOnStartUp", node->activeOnStartUp);
            ReadBool(*props, "ShowOnStartUp", node->showOnStartUp);
            if (desc.HasPosition()) {
                ReadFloat(*props, "x", node->position.x);
                ReadFloat(*props, "y", node->position.y);
                ReadFloat(*props, "z", node->position.z);
            }
            if (desc.HasScale()) {
                ReadFloat(*props, "sx", node->scale.x);
                ReadFloat(*props, "sy", node->scale.y);
                ReadFloat(*props, "sz", node->scale.z);
            }
            ReadProperties(*props, desc.Properties(), *node);
            node->LoadProperties(*props);
        }
        node->dirtyCount = 2;

        const char* nodeType = desc.GetTypeName();
        for (const TiXmlElement* gfxElement = element->FirstChildElement("GFX"); gfxElement;
             gfxElement = gfxElement->NextSiblingElement("GFX")) {
            const char* gfxType = FindVal(*gfxElement, "Type");
            const TNode_GFX_Desc* gfxDesc = FindGfxDesc(gfxType ? gfxType : "");
            // A modifier the node's type does not accept, or a second one of a kind that
            // allows only one, would be attached to a node that cannot carry it.
            if (!gfxDesc || !CanAttachGfx(nodeType, gfxDesc->GetTypeName()) ||
                (!gfxDesc->AllowsSeveral() && HasModifierOfType(*node, gfxDesc->GetTypeName()))) {
                continue;
            }
            TNode_GFX* gfx = gfxDesc->Create();
            if (!gfx) {
                continue;
            }
            gfx->AttachTo(*node);
            if (const TiXmlElement* props = gfxElement->FirstChildElement("Properties")) {
                ReadProperties(*props, gfxDesc->Properties(), *gfx);
                gfx->LoadProperties(*props);
            }
            node->modifiers.push_back(gfx);
        }
        target.push_back(node);
    }
}

int32_t Scene::Save(const char* path)
{
    RecordLocation(path);
    XmlWriter writer;
    if (!writer.Open(path)) {
        return kSceneFail;
    }
    writer.WriteLine(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    writer.WriteLine(1, "<Scene>\n");
    writer.WriteLine(2, "<NumofNodes val=\"%i\">\n</NumofNodes>\n", static_cast<int>(CountNodes()));
    writer.WriteFloat(2, "xc", SceneCamera.xc);
    writer.WriteFloat(2, "yc", SceneCamera.yc);
    writer.WriteFloat(2, "zc", SceneCamera.zc);
    writer.WriteFloat(2, "alpha", SceneCamera.alpha);
    writer.WriteFloat(2, "betta", SceneCamera.betta);
    writer.WriteLine(2, "<SceneObjects>\n");
    for (TNode* node : objects) {
        SaveNode(writer, *node);
    }
    writer.WriteLine(2, "</SceneObjects>\n");
    writer.WriteLine(2, "<SceneControllers>\n");
    for (TNode* node : controllers) {
        SaveNode(writer, *node);
    }
    writer.WriteLine(2, "</SceneControllers>\n");
    writer.WriteLine(1, "</Scene>\n");
    return writer.Close() ? 0 : kSceneFail;
}

void Scene::SaveNode(XmlWriter& writer, TNode& node)
{
    const TNode_Desc& desc = node.GetDesc();
    writer.WriteLine(3, "<Node>\n");
    writer.WriteText(4, "Name", node.GetName());
    writer.WriteText(4, "Type", desc.GetTypeName());
    writer.WriteLine(4, "<Properties>\n");
    writer.WriteBool(5, "ActiveOnStartUp", node.activeOnStartUp);
    writer.WriteBool(5, "ShowOnStartUp", node.showOnStartUp);
    if (desc.HasPosition()) {
        writer.WriteFloat(5, "x", node.position.x);
        writer.WriteFloat(5, "y", node.position.y);
        writer.WriteFloat(5, "z", node.position.z);
    }
    if (desc.HasScale()) {
        writer.WriteFloat(5, "sx", node.scale.x);
        writer.WriteFloat(5, "sy", node.scale.y);
        writer.WriteFloat(5, "sz", node.scale.z);
    }
    WriteProperties(writer, 5, desc.Properties(), node);
    node.SaveProperties(writer);
    writer.WriteLine(4, "</Properties>\n");
    for (TNode_GFX* gfx : node.modifiers) {
        writer.WriteLine(4, "<GFX>\n");
        writer.WriteText(5, "Type", gfx->GetDesc().GetTypeName());
        writer.WriteLine(5, "<Properties>\n");
        WriteProperties(writer, 6, gfx->GetDesc().Properties(), *gfx);
        gfx->SaveProperties(writer);
        writer.WriteLine(5, "</Properties>\n");
        writer.WriteLine(4, "</GFX>\n");
    }
    writer.WriteLine(3, "</Node>\n");
}

} // namespace voxra

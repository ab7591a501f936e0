// The scene: the process's one container of nodes (SceneObjects and SceneControllers), its
// start / stop / update / render passes, the shared camera values, and loading and saving the
// scene file. This is the header other subsystems include for scene work.
#pragma once
#include "scene/Node.h"
#include "scene/Registry.h"
#include "scene/RenderQueue.h"
#include "scene/SceneFile.h"
#include "scene/TypeGroups.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

struct MouseState;

// Returned by Scene::Load when the file cannot be read or parsed or has no "Scene" element, and
// by Scene::Save when the file cannot be written.
constexpr int32_t kSceneFail = static_cast<int32_t>(0x80004005u);

// The camera values nodes share: position and the viewing angles in degrees. The viewing
// direction is (cos betta * cos alpha, sin betta, cos betta * sin alpha).
struct SceneCameraValues {
    float xc = 0.0f;
    float yc = 0.0f;
    float zc = 0.0f;
    float alpha = 0.0f;   // yaw
    float betta = 0.0f;   // pitch
};

extern SceneCameraValues SceneCamera;

Vector3 SceneCameraDirection();

// What the scene editor adds to the scene's passes. Every hook may be left null (the
// screensaver sets none).
struct SceneEditorHooks {
    // Reset: rebuild the palette and panels.
    void (*rebuildPanels)() = nullptr;
    // Render while not running: grid and selection box before the queue (afterQueue false),
    // then grid, selection box and gizmo after it (afterQueue true).
    void (*drawEditing)(bool afterQueue) = nullptr;
    // The editor's own mouse and keyboard steps while not running.
    void (*mouse)(const MouseState& mouse) = nullptr;
    void (*keyboard)() = nullptr;
};

class Scene {
public:
    Scene() = default;
    // The process's scene is never destroyed; another instance deletes what it still owns.
    ~Scene() { Clear(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Prepare for a new scene: value containers declare their entries, the editor rebuilds its
    // panels, the selection is cleared. Nodes still in the lists are released and deleted,
    // because nothing else owns them.
    void Reset();
    // Releases and deletes every node and modifier; empties both lists; clears the selection.
    void Clear();
    // Appends the file's nodes to the lists and sets the camera. 0, or kSceneFail with the lists
    // unchanged.
    int32_t Load(const char* path);
    // The same from file contents already in memory (the folder and file name are kept).
    int32_t LoadFromMemory(const char* data, size_t size);
    // 0, or kSceneFail when the file cannot be created or written.
    int32_t Save(const char* path);
    // Why the last Load, LoadFromMemory or Save failed, one line: "<path>: <reason>" (no path
    // for LoadFromMemory). Empty after one that succeeded.
    const std::string& GetFileError() const { return fileError; }
    // Nodes of both lists plus their modifiers.
    int32_t CountNodes() const;

    // Both do nothing when already in that state, so the camera saved at Start is never
    // overwritten by a second Start or restored from a stale copy by a stray Stop.
    void Start();
    void Stop();
    void Update(float seconds);
    void Render();

    // While running: MouseInput of every SceneControllers node. Otherwise the editor's hook.
    void EditorMouse(const MouseState& mouse);
    // While running: KeyboardInput of every SceneControllers node, then Stop when Escape was
    // pressed this frame. Otherwise the editor's hook.
    void EditorKeyboard(bool escapePressed);

    bool IsRunning() const { return running; }
    std::vector<TNode*>& SceneObjects() { return objects; }
    std::vector<TNode*>& SceneControllers() { return controllers; }
    const std::vector<TNode*>& SceneObjects() const { return objects; }
    const std::vector<TNode*>& SceneControllers() const { return controllers; }

    // Folder of the last loaded or saved file relative to the working directory (with its
    // trailing separator; the path's own folder when it does not lie below the working
    // directory) and the bare file name.
    const std::string& GetFolder() const { return folder; }
    const std::string& GetFileName() const { return fileName; }

    void SetEditorHooks(const SceneEditorHooks& newHooks) { hooks = newHooks; }

    TNode* selectedNode = nullptr;
    TNode_GFX* selectedModifier = nullptr;

private:
    void RecordLocation(const char* path);
    // `text` ends with NUL padding; `path` only names it in the error.
    int32_t LoadText(const char* text, const char* path);
    void LoadNodeList(const TiXmlElement& list, std::vector<TNode*>& target);
    void SaveNode(XmlWriter& writer, TNode& node);

    std::vector<TNode*> objects;
    std::vector<TNode*> controllers;
    bool running = false;
    // alpha, betta, xc, yc, zc
    float savedCamera[5] = {};
    std::string folder;
    std::string fileName;
    std::string fileError;
    SceneEditorHooks hooks;
};

// The process's scene. It is never destroyed, so nothing that runs at exit can find it gone.
Scene& GetScene();

bool IsSceneRunning();
// The first node of SceneObjects, then of SceneControllers, with exactly this name.
TNode* FindNodeByName(const char* name);

} // namespace voxra

// The scene's lists and passes: reset, start and stop, the per-frame update and the render
// queue's walk. Loading and saving the scene file live with the file format (SceneFile.cpp).
#include "scene/Scene.h"

#include "core/MouseState.h"

#include <cmath>
#include <cstring>

namespace voxra {

SceneCameraValues SceneCamera;

namespace {

// Each modifier is released and deleted before its node, so no modifier outlives the owner it
// points to. The list is emptied afterwards, so it holds no pointers to deleted nodes.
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
    // Degrees to radians. With alpha 90 and betta 0 the direction is (0, 0, 1).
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
    // SceneObjects is searched before SceneControllers and the first match wins; modifiers are not
    // searched.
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
    // The selection could point at nodes just deleted.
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
            // A node counts itself plus its modifiers: two nodes with 3 and 0 modifiers give 5.
            // Save writes this count as NumofNodes.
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
    // Saved before any node starts, so camera changes made while running are undone by Stop.
    savedCamera[0] = SceneCamera.alpha;
    savedCamera[1] = SceneCamera.betta;
    savedCamera[2] = SceneCamera.xc;
    savedCamera[3] = SceneCamera.yc;
    savedCamera[4] = SceneCamera.zc;
    running = true;
    for (std::vector<TNode*>* list : {&controllers, &objects}) {
        // Indices with the size re-read on each pass, so a node appended during a Start is also
        // started, and reallocation cannot invalidate the walk. Controllers go before objects.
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
    // The camera is restored only after every node and modifier has stopped, so a camera change
    // made in a Stop does not last.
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
    // Each node is updated before its modifiers. LoadText also calls this with 0 seconds right
    // after loading.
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
            // Copied, because a draw that registers something can reallocate the entries and leave
            // a reference dangling.
            RenderEntry entry = buckets[b].entries[e];
            if (entry.gfx) {
                // A modifier is drawn only while its owner is visible.
                if (entry.gfx->owner && entry.gfx->owner->IsVisible()) {
                    (entry.gfx->*entry.gfxDraw)();
                }
            } else if (entry.node) {
                TNode* node = entry.node;
                // Skipped when a modifier draws the node, or while running if its type is not
                // drawn when running.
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
        // While running, only SceneControllers nodes get input.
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
        // Stop comes after the controllers have seen this frame's keys.
        if (escapePressed) {
            Stop();
        }
        return;
    }
    if (hooks.keyboard) {
        hooks.keyboard();
    }
}

} // namespace voxra

// The render queue: draw entries of nodes and modifiers in buckets of ascending priority. Node
// types enter it from Init (modifiers from AttachTo) and leave it in Release; the scene's render
// pass walks it front to back.
#pragma once
#include <cstdint>
#include <vector>

namespace voxra {

class TNode;
class TNode_GFX;

using NodeDrawFn = void (TNode::*)();
using GfxDrawFn = void (TNode_GFX::*)();

// Exactly one of node / gfx is set, with its draw operation.
struct RenderEntry {
    TNode* node = nullptr;
    NodeDrawFn nodeDraw = nullptr;
    TNode_GFX* gfx = nullptr;
    GfxDrawFn gfxDraw = nullptr;
};

struct RenderBucket {
    int32_t priority = 0;
    std::vector<RenderEntry> entries;
};

class RenderQueue {
public:
    // An object already in the bucket of that priority is not added again, whatever its draw
    // operation. A null object or operation adds nothing.
    void Add(TNode* node, NodeDrawFn draw, int32_t priority);
    void Add(TNode_GFX* gfx, GfxDrawFn draw, int32_t priority);
    // Removes the first entry, in ascending bucket order, with this object and operation.
    // Buckets stay even when they become empty.
    void Remove(TNode* node, NodeDrawFn draw);
    void Remove(TNode_GFX* gfx, GfxDrawFn draw);
    // Removes every entry of the object (used when an object is destroyed).
    void RemoveAll(const TNode* node);
    void RemoveAll(const TNode_GFX* gfx);
    const std::vector<RenderBucket>& Buckets() const { return buckets; }
    void Clear() { buckets.clear(); }

private:
    void Insert(const RenderEntry& entry, int32_t priority);
    void RemoveFirst(const RenderEntry& entry);

    std::vector<RenderBucket> buckets;
};

// The process-wide queue.
RenderQueue& GetRenderQueue();

inline void AddToRenderQueue(TNode* node, NodeDrawFn draw, int32_t priority)
{
    GetRenderQueue().Add(node, draw, priority);
}
inline void AddToRenderQueue(TNode_GFX* gfx, GfxDrawFn draw, int32_t priority)
{
    GetRenderQueue().Add(gfx, draw, priority);
}
inline void RemoveFromRenderQueue(TNode* node, NodeDrawFn draw) { GetRenderQueue().Remove(node, draw); }
inline void RemoveFromRenderQueue(TNode_GFX* gfx, GfxDrawFn draw) { GetRenderQueue().Remove(gfx, draw); }

} // namespace voxra

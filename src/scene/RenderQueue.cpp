// Render-queue buckets: kept sorted by priority, entries in the order they were added.
#include "scene/RenderQueue.h"

namespace voxra {

namespace {

// Compares only the object pointers. An entry holds either a node or a modifier, so a node entry
// never matches a modifier entry. Insert uses this test, so an object gets at most one entry per
// priority whatever its draw operation.
bool SameObject(const RenderEntry& a, const RenderEntry& b) { return a.node == b.node && a.gfx == b.gfx; }

// Also requires the same draw operation, so a Remove naming a different operation leaves the entry
// in place.
bool SameEntry(const RenderEntry& a, const RenderEntry& b)
{
    return SameObject(a, b) && a.nodeDraw == b.nodeDraw && a.gfxDraw == b.gfxDraw;
}

} // namespace

void RenderQueue::Insert(const RenderEntry& entry, int32_t priority)
{
    // Buckets are kept in ascending priority, so the walk stops at the first bucket with an equal
    // or higher priority. With buckets 0 and 10, priority 5 is inserted before 10, and priority 20
    // falls through to the push_back below.
    for (auto it = buckets.begin(); it != buckets.end(); ++it) {
        if (it->priority == priority) {
            for (const RenderEntry& e : it->entries) {
                if (SameObject(e, entry)) {
                    return;
                }
            }
            it->entries.push_back(entry);
            return;
        }
        if (it->priority > priority) {
            // Inserting invalidates `it`, which is why the method returns at once.
            buckets.insert(it, RenderBucket{priority, {entry}});
            return;
        }
    }
    buckets.push_back(RenderBucket{priority, {entry}});
}

void RenderQueue::RemoveFirst(const RenderEntry& entry)
{
    for (RenderBucket& bucket : buckets) {
        for (auto it = bucket.entries.begin(); it != bucket.entries.end(); ++it) {
            if (SameEntry(*it, entry)) {
                // Erasing invalidates `it`; returning at once also means only the first match
                // goes, although the same entry may sit in other buckets.
                bucket.entries.erase(it);
                return;
            }
        }
    }
}

void RenderQueue::Add(TNode* node, NodeDrawFn draw, int32_t priority)
{
    if (!node || !draw) {
        return;
    }
    RenderEntry entry;
    entry.node = node;
    entry.nodeDraw = draw;
    Insert(entry, priority);
}

void RenderQueue::Add(TNode_GFX* gfx, GfxDrawFn draw, int32_t priority)
{
    if (!gfx || !draw) {
        return;
    }
    RenderEntry entry;
    entry.gfx = gfx;
    entry.gfxDraw = draw;
    Insert(entry, priority);
}

void RenderQueue::Remove(TNode* node, NodeDrawFn draw)
{
    RenderEntry entry;
    entry.node = node;
    entry.nodeDraw = draw;
    RemoveFirst(entry);
}

void RenderQueue::Remove(TNode_GFX* gfx, GfxDrawFn draw)
{
    RenderEntry entry;
    entry.gfx = gfx;
    entry.gfxDraw = draw;
    RemoveFirst(entry);
}

void RenderQueue::RemoveAll(const TNode* node)
{
    for (RenderBucket& bucket : buckets) {
        // Ignores the draw operation and sweeps every bucket, keeping the order of the other
        // entries; buckets emptied here stay.
        std::erase_if(bucket.entries, [node](const RenderEntry& e) { return e.node == node; });
    }
}

void RenderQueue::RemoveAll(const TNode_GFX* gfx)
{
    for (RenderBucket& bucket : buckets) {
        std::erase_if(bucket.entries, [gfx](const RenderEntry& e) { return e.gfx == gfx; });
    }
}

RenderQueue& GetRenderQueue()
{
    // Allocated and never deleted, so the queue is still usable while other statics are destroyed
    // at exit.
    static RenderQueue* queue = new RenderQueue;
    return *queue;
}

} // namespace voxra

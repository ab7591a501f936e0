// The device batcher: CPU-side buckets per texture, one buffer upload and a draw per bucket.
#include "gui/GuiBatcher.h"
#include "render/BufferPool.h"
#include "render/RenderDevice.h"
#include "render/Screen2D.h"
#include "render/TextureManager.h"

#include <algorithm>

namespace voxra {

GuiBatcher::~GuiBatcher() = default;

bool GuiBatcher::Create(uint32_t quads)
{
    // Capacity is zeroed before creation so that a failed buffer leaves End returning 0 rather
    // than writing to a missing buffer.
    capacity = 0;
    // Out-of-range requests are clamped, so 0 becomes 1 and 100000 becomes 65536; each quad takes
    // six vertices, so 2048 quads ask for 12288.
    quads = std::clamp(quads, 1u, kMaxQuads);
    if (!CreateScreenBuffer(buffer, quads * 6))
        return false;
    capacity = quads;
    return true;
}

void GuiBatcher::Begin()
{
    open.clear();
    frame.clear();
    draws.clear();
}

void GuiBatcher::AddQuad(int texture, const GuiQuad& quad)
{
    // A linear search over the stretch's buckets, one per texture used since the last barrier.
    for (Bucket& b : open)
        if (b.texture == texture) {
            b.quads.push_back(quad);
            return;
        }
    open.push_back(Bucket{texture, {quad}});
}

void GuiBatcher::Barrier()
{
    for (Bucket& b : open) {
        if (b.quads.empty())
            continue;
        uint32_t first = uint32_t(frame.size());
        frame.insert(frame.end(), b.quads.begin(), b.quads.end());
        // A bucket continues the previous draw when it has the same texture and starts where that
        // draw ended, as when the last texture before a barrier is the first one after it.
        if (!draws.empty() && draws.back().texture == b.texture && draws.back().firstQuad + draws.back().quads == first)
            draws.back().quads += uint32_t(b.quads.size());
        else
            draws.push_back(Draw{b.texture, first, uint32_t(b.quads.size())});
    }
    open.clear();
}

int GuiBatcher::End()
{
    // Flushes the last stretch, so a frame needs no closing Barrier of its own.
    Barrier();
    lastDrawCalls = 0;
    lastQuads = int(frame.size());
    if (frame.empty() || capacity == 0)
        return 0;
    // The whole buffer is uploaded each frame, so it is kept near what a frame needs and grown
    // (in place, same handle) only when a frame outgrows it.
    if (frame.size() > capacity && capacity < kMaxQuads) {
        uint32_t grown = capacity;
        // The buffer doubles until the frame fits: capacity 2048 with 5000 quads grows to 4096,
        // then 8192.
        while (grown < frame.size() && grown < kMaxQuads)
            grown *= 2;
        if (CreateScreenBuffer(buffer, grown * 6))
            capacity = grown;
        else if (!CreateScreenBuffer(buffer, capacity * 6))
            capacity = 0;
    }
    if (capacity == 0)
        return 0;
    QuadBatch batch;
    if (!BeginQuads(batch, buffer))
        return 0;
    uint32_t written = 0;
    for (const GuiQuad& q : frame) {
        if (!AddQuadColors(batch, q.x, q.y, q.w, q.h, q.colors[0], q.colors[1], q.colors[2], q.colors[3], q.u0, q.v0,
                           q.u1, q.v1))
            break;
        ++written;
    }
    EndQuads(batch);
    BufferPool& pool = GetBufferPool();
    pool.BindVertices(0, buffer);
    for (const Draw& d : draws) {
        // Draws are cut to the quads actually written, so none reads past them.
        if (d.firstQuad >= written)
            break;
        uint32_t quads = std::min(d.quads, written - d.firstQuad);
        GetTextureManager().Bind(0, d.texture);
        // Each quad is two triangles from six vertices: a draw starting at quad 10 with 3 quads
        // starts at vertex 60 and draws 6 primitives.
        GetRenderDevice().DrawPrimitive(platform::PT_TRIANGLELIST, d.firstQuad * 6, quads * 2);
        ++lastDrawCalls;
    }
    return lastDrawCalls;
}

} // namespace voxra

// The process-wide pool of vertex and index buffers. Callers hold integer handles (-1 = none);
// the pool keeps a small table of vertex formats and shares one declaration among all buffers
// of a format, so binding a buffer sets its declaration, FVF and stride in one call.
#pragma once
#include "platform/Gfx.h"

#include <cstdint>
#include <vector>

namespace voxra {

namespace platform {
class Window;
}

// A vertex layout as callers pass it to CreateVertexBuffer. `elementCount` counts the end
// marker, as the format table stores it.
struct VertexFormatDesc {
    uint32_t fvf;
    uint32_t elementCount;
    const platform::VertexElement* elements;
    uint32_t stride;
};

// The four standard layouts, defined once at start-up.
extern const VertexFormatDesc FormatLit;     // billboards, particles, sky box, terrain, ...
extern const VertexFormatDesc FormatLit3;    // ocean surfaces
extern const VertexFormatDesc FormatSkinned; // EMD meshes
extern const VertexFormatDesc FormatScreen;  // 2D quads and text

// Vertex records matching those layouts.
struct VertexLit {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
    float u, v;
};
// Three coordinate sets, the last with three floats: 56 bytes, the size its elements need.
struct VertexLit3 {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
    float u0, v0;
    float u1, v1;
    float u2, v2, w2;
};
struct VertexSkinned {
    float x, y, z;
    float weights[4];
    uint32_t boneIndices; // index 0 in the lowest byte
    float nx, ny, nz;
    uint32_t color;
    float u0, v0;
    float u1, v1;
};
struct VertexScreen {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(VertexLit) == 36);
static_assert(sizeof(VertexLit3) == 56);
static_assert(sizeof(VertexSkinned) == 64);
static_assert(sizeof(VertexScreen) == 28);

class BufferPool {
public:
    BufferPool() = default;
    ~BufferPool();
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // Stores the window and defines the standard formats. After a device reset it only clears
    // what it caches; slots and their buffers stay.
    void Init(platform::Window* window);

    // A handle of -1 (or one outside the slots) gets a new slot; an existing handle has its
    // buffer recreated in place. False when the buffer could not be made: the slot then has
    // no buffer, locks yield null and binds draw nothing.
    bool CreateVertexBuffer(int& handle, uint32_t fvf, uint32_t elementCount, const platform::VertexElement* elements,
                            uint32_t stride, uint32_t vertexCount);
    bool CreateVertexBuffer(int& handle, const VertexFormatDesc& format, uint32_t vertexCount);
    // 16-bit indices.
    bool CreateIndexBuffer(int& handle, uint32_t indexCount);

    // The whole buffer, or null.
    void* LockVertices(int handle);
    // Only vertices first .. first + count - 1, so Unlock sends just those to the GPU (buffers
    // rewritten every frame, such as particles, fill only what they draw). Null when the range
    // is empty or leaves the buffer.
    void* LockVertices(int handle, uint32_t firstVertex, uint32_t vertexCount);
    void UnlockVertices(int handle);
    uint16_t* LockIndices(int handle);
    void UnlockIndices(int handle);

    void BindVertices(uint32_t stream, int handle);
    void BindIndices(int handle);

    // What a slot holds, for callers that check sizes before writing (0 for none).
    uint32_t VertexCount(int handle) const;
    uint32_t VertexStride(int handle) const;
    uint32_t IndexCount(int handle) const;
    bool IsValidVertexBuffer(int handle) const;
    bool IsValidIndexBuffer(int handle) const;
    int VertexSlotCount() const { return int(vertexSlots.size()); }
    int IndexSlotCount() const { return int(indexSlots.size()); }
    int FormatCount() const { return int(formats.size()); }
    int FormatOf(int handle) const;

    // Lets one buffer go (its owner is gone) and sets the handle to -1. The slot stays, empty.
    void ReleaseVertexBuffer(int& handle);

    // Drops every buffer and declaration (shutdown).
    void ReleaseAll();
    // Releases and forgets every slot and format (tests start from nothing).
    void ResetForTests();

private:
    struct VertexSlot {
        int format = -1;
        platform::VertexBuffer* buffer = nullptr;
        uint32_t vertexCount = 0;
        bool valid = false;
    };
    struct IndexSlot {
        platform::IndexBuffer* buffer = nullptr;
        uint32_t indexCount = 0;
        bool valid = false;
    };
    struct FormatEntry {
        uint32_t fvf = 0;
        std::vector<platform::VertexElement> elements; // with the end marker
        platform::VertexDeclaration* declaration = nullptr;
        uint32_t stride = 0;
    };

    int FindOrAddFormat(uint32_t fvf, uint32_t elementCount, const platform::VertexElement* elements, uint32_t stride);
    VertexSlot* Vertex(int handle);
    const VertexSlot* Vertex(int handle) const;
    IndexSlot* Index(int handle);
    const IndexSlot* Index(int handle) const;

    platform::Window* window = nullptr;
    std::vector<VertexSlot> vertexSlots;
    std::vector<IndexSlot> indexSlots;
    std::vector<FormatEntry> formats;
};

// The process's pool.
BufferPool& GetBufferPool();

} // namespace voxra

// Vertex and index buffer slots and the shared vertex formats.
#include "render/BufferPool.h"
#include "render/RenderDevice.h"

namespace voxra {

using namespace platform;

namespace {

// Position, normal, colour and one texture coordinate at offsets 0, 12, 24 and 28, giving a
// 36-byte vertex.
constexpr VertexElement kLitElements[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
    {0, 24, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
    {0, 28, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    kDeclEnd,
};

// The same as the lit layout up to offset 36, then a float2 set at 36 and a float3 set at 44,
// which ends at 56.
constexpr VertexElement kLit3Elements[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
    {0, 24, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
    {0, 28, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    {0, 36, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 1},
    {0, 44, DECLTYPE_FLOAT3, 0, DECLUSAGE_TEXCOORD, 2},
    kDeclEnd,
};

// The layout the FVF code 0x125E describes; binding sets that code last, so it rules.
constexpr VertexElement kSkinnedElements[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_FLOAT4, 0, DECLUSAGE_BLENDWEIGHT, 0},
    {0, 28, DECLTYPE_UBYTE4, 0, DECLUSAGE_BLENDINDICES, 0},
    {0, 32, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
    {0, 44, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
    {0, 48, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    {0, 56, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 1},
    kDeclEnd,
};

// Screen-space position with rhw at 0, colour at 16 and texture coordinates at 20, 28 bytes in
// all.
constexpr VertexElement kScreenElements[] = {
    {0, 0, DECLTYPE_FLOAT4, 0, DECLUSAGE_POSITIONT, 0},
    {0, 16, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
    {0, 20, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    kDeclEnd,
};

// The count includes the kDeclEnd marker, so the stored list keeps its terminator.
template <size_t N> constexpr uint32_t Count(const VertexElement (&)[N]) { return uint32_t(N); }

// Null until the render device has a device; every caller here checks for that.
GfxDevice* Device() { return GetRenderDevice().Device(); }

} // namespace

// Each descriptor pairs an FVF code with an element list and a stride. BindVertices sets both
// codes, so they must describe the same layout.
const VertexFormatDesc FormatLit = {FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1, Count(kLitElements), kLitElements,
                                    36};
// The third coordinate set holds three floats, so the FVF says so too and the stride is 56.
const VertexFormatDesc FormatLit3 = {FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX3 | FvfTexCoordSize3(2),
                                     Count(kLit3Elements), kLit3Elements, 56};
// The second texture set at offset 56 ends the vertex at 64 bytes.
const VertexFormatDesc FormatSkinned = {FVF_XYZB5 | FVF_LASTBETA_UBYTE4 | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX2,
                                        Count(kSkinnedElements), kSkinnedElements, 64};
const VertexFormatDesc FormatScreen = {FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1, Count(kScreenElements), kScreenElements,
                                       28};

BufferPool& GetBufferPool()
{
    // Never destroyed: buffers may outlive the graphics library's own teardown at exit.
    static BufferPool* pool = new BufferPool();
    return *pool;
}

// Releases device objects; the slots and formats themselves go with the object.
BufferPool::~BufferPool() { ReleaseAll(); }

// On a fresh pool the four shared formats take indices 0 to 3 in this order. Without a device
// their declarations stay null until a later lookup creates them.
void BufferPool::Init(Window* w)
{
    window = w;
    for (const VertexFormatDesc* f : {&FormatLit, &FormatLit3, &FormatSkinned, &FormatScreen})
        FindOrAddFormat(f->fvf, f->elementCount, f->elements, f->stride);
}

// Returns the index of the entry matching fvf, stride and every element, appending one if none
// matches. A null or empty list gives -1. Entries are only appended, so indices stay valid until
// ResetForTests.
int BufferPool::FindOrAddFormat(uint32_t fvf, uint32_t elementCount, const VertexElement* elements, uint32_t stride)
{
    if (!elements || elementCount == 0)
        return -1;
    // Stored and compared with the end marker, so a list passed without one is still the
    // same layout the next time.
    std::vector<VertexElement> wanted(elements, elements + elementCount);
    // Example: kLitElements passed with its count of 5 already ends in kDeclEnd and is stored as
    // is. The same four elements passed with a count of 4 get the marker appended and match that
    // same entry.
    if (!(wanted.back() == kDeclEnd))
        wanted.push_back(kDeclEnd);
    for (size_t i = 0; i < formats.size(); ++i) {
        FormatEntry& f = formats[i];
        if (f.fvf != fvf || f.stride != stride || f.elements.size() != wanted.size())
            continue;
        bool same = true;
        for (size_t e = 0; e < wanted.size() && same; ++e)
            same = f.elements[e] == wanted[e];
        if (!same)
            continue;
        // A format found before the device existed gets its declaration here. If creation fails it
        // stays null and is tried again on the next lookup.
        if (!f.declaration && Device())
            Device()->CreateVertexDeclaration(f.elements.data(), &f.declaration);
        return int(i);
    }
    FormatEntry entry;
    entry.fvf = fvf;
    entry.stride = stride;
    entry.elements = std::move(wanted);
    if (Device())
        Device()->CreateVertexDeclaration(entry.elements.data(), &entry.declaration);
    formats.push_back(std::move(entry));
    return int(formats.size() - 1);
}

// Handles are indices into vertexSlots; negative or out-of-range handles give null. Appending
// slots moves the vector, so pointers returned earlier must not be kept across creation.
BufferPool::VertexSlot* BufferPool::Vertex(int h)
{
    return h >= 0 && h < int(vertexSlots.size()) ? &vertexSlots[size_t(h)] : nullptr;
}
const BufferPool::VertexSlot* BufferPool::Vertex(int h) const
{
    return h >= 0 && h < int(vertexSlots.size()) ? &vertexSlots[size_t(h)] : nullptr;
}
BufferPool::IndexSlot* BufferPool::Index(int h)
{
    return h >= 0 && h < int(indexSlots.size()) ? &indexSlots[size_t(h)] : nullptr;
}
const BufferPool::IndexSlot* BufferPool::Index(int h) const
{
    return h >= 0 && h < int(indexSlots.size()) ? &indexSlots[size_t(h)] : nullptr;
}

// A handle naming an existing slot reuses it, releasing its old buffer first. Any other handle
// appends a new slot and is overwritten with its index. After a failure the handle still names the
// now invalid slot, so a later call reuses it.
bool BufferPool::CreateVertexBuffer(int& handle, uint32_t fvf, uint32_t elementCount, const VertexElement* elements,
                                    uint32_t stride, uint32_t vertexCount)
{
    VertexSlot* slot = Vertex(handle);
    if (!slot) {
        vertexSlots.push_back(VertexSlot{});
        handle = int(vertexSlots.size() - 1);
        slot = &vertexSlots.back();
    } else {
        SafeRelease(slot->buffer);
        slot->valid = false;
        slot->vertexCount = 0;
    }
    slot->format = FindOrAddFormat(fvf, elementCount, elements, stride);
    // Computed in 64 bits so the product cannot wrap. Example: 100000 vertices at stride 56 are
    // 5,600,000 bytes. Sizes above 0x7FFFFFFF bytes are refused.
    uint64_t length = uint64_t(vertexCount) * stride;
    if (slot->format < 0 || length == 0 || length > 0x7FFFFFFFu || !Device())
        return false;
    if (Failed(Device()->CreateVertexBuffer(uint32_t(length), 0, fvf, POOL_MANAGED, &slot->buffer))) {
        slot->buffer = nullptr;
        return false;
    }
    slot->vertexCount = vertexCount;
    slot->valid = true;
    return true;
}

bool BufferPool::CreateVertexBuffer(int& handle, const VertexFormatDesc& format, uint32_t vertexCount)
{
    return CreateVertexBuffer(handle, format.fvf, format.elementCount, format.elements, format.stride, vertexCount);
}

bool BufferPool::CreateIndexBuffer(int& handle, uint32_t indexCount)
{
    IndexSlot* slot = Index(handle);
    if (!slot) {
        indexSlots.push_back(IndexSlot{});
        handle = int(indexSlots.size() - 1);
        slot = &indexSlots.back();
    } else {
        SafeRelease(slot->buffer);
        slot->valid = false;
        slot->indexCount = 0;
    }
    // 16-bit indices take two bytes each; the same 64-bit size check as for vertices applies.
    uint64_t length = uint64_t(indexCount) * 2;
    if (length == 0 || length > 0x7FFFFFFFu || !Device())
        return false;
    if (Failed(Device()->CreateIndexBuffer(uint32_t(length), 0, FMT_INDEX16, POOL_MANAGED, &slot->buffer))) {
        slot->buffer = nullptr;
        return false;
    }
    slot->indexCount = indexCount;
    slot->valid = true;
    return true;
}

void* BufferPool::LockVertices(int handle)
{
    VertexSlot* slot = Vertex(handle);
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer.
    if (!slot || !slot->valid || !slot->buffer || Failed(slot->buffer->Lock(0, 0, &data, 0)))
        return nullptr;
    return data;
}

void* BufferPool::LockVertices(int handle, uint32_t firstVertex, uint32_t vertexCount)
{
    VertexSlot* slot = Vertex(handle);
    // The check is written as count > total - first so that first + count cannot overflow.
    // Example: with 100 vertices and first 90, a count of 10 passes and 11 fails.
    if (!slot || !slot->valid || !slot->buffer || vertexCount == 0 || firstVertex >= slot->vertexCount ||
        vertexCount > slot->vertexCount - firstVertex)
        return nullptr;
    uint32_t stride = VertexStride(handle);
    void* data = nullptr;
    // Byte offsets are vertex numbers times the stride of the slot's format.
    if (Failed(slot->buffer->Lock(firstVertex * stride, vertexCount * stride, &data, 0)))
        return nullptr;
    return data;
}

// The slot stays in place so other handles keep their meaning. The caller's handle becomes -1 even
// when it named nothing.
void BufferPool::ReleaseVertexBuffer(int& handle)
{
    if (VertexSlot* slot = Vertex(handle)) {
        SafeRelease(slot->buffer);
        slot->valid = false;
        slot->vertexCount = 0;
    }
    handle = -1;
}

void BufferPool::UnlockVertices(int handle)
{
    VertexSlot* slot = Vertex(handle);
    // Unlock depends only on a buffer being present, not on valid.
    if (slot && slot->buffer)
        slot->buffer->Unlock();
}

uint16_t* BufferPool::LockIndices(int handle)
{
    IndexSlot* slot = Index(handle);
    void* data = nullptr;
    if (!slot || !slot->valid || !slot->buffer || Failed(slot->buffer->Lock(0, 0, &data, 0)))
        return nullptr;
    return static_cast<uint16_t*>(data);
}

void BufferPool::UnlockIndices(int handle)
{
    IndexSlot* slot = Index(handle);
    if (slot && slot->buffer)
        slot->buffer->Unlock();
}

void BufferPool::BindVertices(uint32_t stream, int handle)
{
    VertexSlot* slot = Vertex(handle);
    GfxDevice* device = Device();
    // The declaration, FVF and stream stride all come from the slot's format entry; a missing
    // device or an invalid slot binds nothing.
    if (!device || !slot || !slot->valid || !slot->buffer || slot->format < 0)
        return;
    const FormatEntry& f = formats[size_t(slot->format)];
    device->SetVertexDeclaration(f.declaration);
    device->SetFVF(f.fvf);
    device->SetStreamSource(stream, slot->buffer, 0, f.stride);
}

void BufferPool::BindIndices(int handle)
{
    IndexSlot* slot = Index(handle);
    GfxDevice* device = Device();
    if (!device || !slot || !slot->valid || !slot->buffer)
        return;
    device->SetIndices(slot->buffer);
}

uint32_t BufferPool::VertexCount(int handle) const
{
    const VertexSlot* slot = Vertex(handle);
    return slot && slot->valid ? slot->vertexCount : 0;
}

uint32_t BufferPool::VertexStride(int handle) const
{
    const VertexSlot* slot = Vertex(handle);
    return slot && slot->format >= 0 ? formats[size_t(slot->format)].stride : 0;
}

uint32_t BufferPool::IndexCount(int handle) const
{
    const IndexSlot* slot = Index(handle);
    return slot && slot->valid ? slot->indexCount : 0;
}

bool BufferPool::IsValidVertexBuffer(int handle) const
{
    const VertexSlot* slot = Vertex(handle);
    return slot && slot->valid && slot->buffer;
}

bool BufferPool::IsValidIndexBuffer(int handle) const
{
    const IndexSlot* slot = Index(handle);
    return slot && slot->valid && slot->buffer;
}

// Unlike ReleaseAll, this also forgets every slot, format and the window, so handles and format
// indices from before mean nothing afterwards.
void BufferPool::ResetForTests()
{
    ReleaseAll();
    vertexSlots.clear();
    indexSlots.clear();
    formats.clear();
    window = nullptr;
}

int BufferPool::FormatOf(int handle) const
{
    const VertexSlot* slot = Vertex(handle);
    return slot ? slot->format : -1;
}

// Device objects are released but the slots stay, marked invalid, so existing handles remain in
// range and can be created again.
void BufferPool::ReleaseAll()
{
    for (VertexSlot& s : vertexSlots) {
        SafeRelease(s.buffer);
        s.valid = false;
        s.vertexCount = 0;
    }
    for (IndexSlot& s : indexSlots) {
        SafeRelease(s.buffer);
        s.valid = false;
        s.indexCount = 0;
    }
    for (FormatEntry& f : formats)
        SafeRelease(f.declaration);
}

} // namespace voxra

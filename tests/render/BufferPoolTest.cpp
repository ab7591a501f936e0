// The buffer pool: handles, shared formats, and the standard layouts drawing what they
// declare (the FVF code, which rules at draw time, must agree with elements and stride).
#include "ResourceFixture.h"

namespace rendertest {
namespace {

using BufferPoolTest = ResourceTest;

TEST_F(BufferPoolTest, HandlesAreAppendedReusedAndShareOneFormatEntry)
{
    BufferPool& pool = GetBufferPool();
    const int standardFormats = pool.FormatCount();
    EXPECT_EQ(standardFormats, 4);

    int a = -1, b = -1;
    ASSERT_TRUE(pool.CreateVertexBuffer(a, FormatScreen, 4));
    ASSERT_TRUE(pool.CreateVertexBuffer(b, FormatScreen, 8));
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.FormatOf(a), pool.FormatOf(b));
    EXPECT_EQ(pool.FormatCount(), standardFormats);

    // Recreating through a handle keeps it and the slot count.
    int slots = pool.VertexSlotCount();
    int kept = a;
    ASSERT_TRUE(pool.CreateVertexBuffer(a, FormatLit, 10));
    EXPECT_EQ(a, kept);
    EXPECT_EQ(pool.VertexSlotCount(), slots);
    EXPECT_EQ(pool.VertexCount(a), 10u);
    EXPECT_EQ(pool.VertexStride(a), 36u);

    // A handle outside the slots gets a new slot, like -1.
    int stray = 1000;
    ASSERT_TRUE(pool.CreateVertexBuffer(stray, FormatLit, 3));
    EXPECT_EQ(stray, slots);

    // A layout the table has not seen is added once.
    const VertexElement custom[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0}, kDeclEnd};
    int c1 = -1, c2 = -1;
    ASSERT_TRUE(pool.CreateVertexBuffer(c1, FVF_XYZ, 2, custom, 12, 3));
    ASSERT_TRUE(pool.CreateVertexBuffer(c2, FVF_XYZ, 2, custom, 12, 3));
    EXPECT_EQ(pool.FormatCount(), standardFormats + 1);
    // The same list without its end marker is the same layout, however often it is passed.
    int c3 = -1, c4 = -1;
    ASSERT_TRUE(pool.CreateVertexBuffer(c3, FVF_XYZ, 1, custom, 12, 3));
    ASSERT_TRUE(pool.CreateVertexBuffer(c4, FVF_XYZ, 1, custom, 12, 3));
    EXPECT_EQ(pool.FormatOf(c3), pool.FormatOf(c1));
    EXPECT_EQ(pool.FormatOf(c4), pool.FormatOf(c1));
    EXPECT_EQ(pool.FormatCount(), standardFormats + 1);

    // Index values written through the pool reach the device: one past the four vertices of
    // a four-vertex buffer is refused there, and the value reads back on the next lock.
    int indices = -1;
    ASSERT_TRUE(pool.CreateIndexBuffer(indices, 6));
    uint16_t* p = pool.LockIndices(indices);
    ASSERT_NE(p, nullptr);
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, quad, sizeof quad);
    pool.UnlockIndices(indices);
    EXPECT_EQ(pool.IndexCount(indices), 6u);
    int four = -1;
    ASSERT_TRUE(pool.CreateVertexBuffer(four, FormatScreen, 4));
    pool.BindVertices(0, four);
    pool.BindIndices(indices);
    GfxDevice* d = GetRenderDevice().Device();
    EXPECT_EQ(d->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2), S_OK);
    p = pool.LockIndices(indices);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[5], 3u);
    p[5] = 7;
    pool.UnlockIndices(indices);
    EXPECT_EQ(d->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2), ERR_INVALIDCALL) << "index 7 of 4 vertices";
    EXPECT_EQ(d->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 1), S_OK) << "the first triangle stays inside";
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetIndices(nullptr);
}

TEST_F(BufferPoolTest, FailedCreationLeavesASlotThatLocksToNull)
{
    BufferPool& pool = GetBufferPool();
    int h = -1;
    EXPECT_FALSE(pool.CreateVertexBuffer(h, FormatLit, 0));
    EXPECT_GE(h, 0);
    EXPECT_EQ(pool.LockVertices(h), nullptr);
    EXPECT_FALSE(pool.IsValidVertexBuffer(h));
    pool.BindVertices(0, h); // draws nothing, does not fail
    EXPECT_EQ(pool.LockVertices(-1), nullptr);
    EXPECT_EQ(pool.LockIndices(12345), nullptr);
}

TEST(StandardFormats, StridesCoverTheirElements)
{
    struct Case {
        const VertexFormatDesc* format;
        uint32_t stride;
    };
    const Case cases[] = {{&FormatLit, 36}, {&FormatLit3, 56}, {&FormatSkinned, 64}, {&FormatScreen, 28}};
    const uint32_t typeBytes[] = {4, 8, 12, 16, 4, 4};
    for (const Case& c : cases) {
        EXPECT_EQ(c.format->stride, c.stride);
        const VertexElement& last = c.format->elements[c.format->elementCount - 2];
        EXPECT_EQ(last.offset + typeBytes[last.type], c.stride) << std::hex << c.format->fvf;
        EXPECT_TRUE(c.format->elements[c.format->elementCount - 1] == kDeclEnd);
    }
}

// Each standard layout drawn through a shader that shows one late attribute as colour: the
// draw only sees it when FVF, declaration and stride agree on where it lives.
TEST_F(BufferPoolTest, StandardLayoutsDrawTheAttributesTheyDeclare)
{
    GfxDevice* g = headless->Device();
    const char* vertexSource[] = {
        // FormatLit3: the three-float third coordinate set.
        "void main() { gl_Position = vec4(inPosition.xyz, 1.0); vColor0 = vec4(inTexCoord2.xyz, 1.0); }",
        // FormatSkinned: blend indices (bytes) and the second coordinate set.
        "void main() { gl_Position = vec4(inPosition.xyz, 1.0);"
        " vColor0 = vec4(inBlendIndices.x / 255.0, inTexCoord1.x, inTexCoord1.y, 1.0); }",
    };
    VertexShader* shaders[2] = {};
    PixelShader* pixel = nullptr;
    std::string errors;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Succeeded(g->CreateVertexShader(vertexSource[i], &shaders[i], &errors))) << errors;
    ASSERT_TRUE(Succeeded(g->CreatePixelShader("void main() { fragColor = vColor0; }", &pixel, &errors))) << errors;

    BufferPool& pool = GetBufferPool();
    // Two triangles covering the target, in clip space.
    const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, -1}, {-1, 1}, {1, 1}};

    int lit3 = -1;
    ASSERT_TRUE(pool.CreateVertexBuffer(lit3, FormatLit3, 6));
    auto* v3 = static_cast<VertexLit3*>(pool.LockVertices(lit3));
    ASSERT_NE(v3, nullptr);
    for (int i = 0; i < 6; ++i) {
        v3[i] = VertexLit3{};
        v3[i].x = corners[i][0];
        v3[i].y = corners[i][1];
        v3[i].z = 0.5f;
        v3[i].u2 = 1.0f;
        v3[i].v2 = 0.5f;
        v3[i].w2 = 0.0f;
    }
    pool.UnlockVertices(lit3);

    int skinned = -1;
    ASSERT_TRUE(pool.CreateVertexBuffer(skinned, FormatSkinned, 6));
    auto* vs = static_cast<VertexSkinned*>(pool.LockVertices(skinned));
    ASSERT_NE(vs, nullptr);
    for (int i = 0; i < 6; ++i) {
        vs[i] = VertexSkinned{};
        vs[i].x = corners[i][0];
        vs[i].y = corners[i][1];
        vs[i].z = 0.5f;
        vs[i].boneIndices = 0x000000FFu;
        vs[i].u1 = 0.0f;
        vs[i].v1 = 1.0f;
    }
    pool.UnlockVertices(skinned);

    struct Case {
        int buffer;
        VertexShader* shader;
        uint32_t expected;
    };
    const Case cases[] = {{lit3, shaders[0], 0xFFFF8000u}, {skinned, shaders[1], 0xFFFF00FFu}};
    for (const Case& c : cases) {
        Clear();
        g->SetVertexShader(c.shader);
        g->SetPixelShader(pixel);
        pool.BindVertices(0, c.buffer);
        GetRenderDevice().DrawPrimitive(PT_TRIANGLELIST, 0, 2);
        EXPECT_COLOR_NEAR(Pixel(32, 32), c.expected, 2);
    }
    g->SetVertexShader(nullptr);
    g->SetPixelShader(nullptr);
    for (VertexShader* s : shaders)
        s->Release();
    pixel->Release();
}

} // namespace
} // namespace rendertest

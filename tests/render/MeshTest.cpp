// EMD meshes: reading (every truncated prefix and damaged fields refused), welding into render
// vertices, the 16-bit limit, bind poses, placement and bounds against hand-worked values, the
// mesh cache and its warnings, and drawing: textured, the alpha modes, mirror tiling, the second
// texture, with the shipped shader pair and a constant set by name, and skinned through "Bones".
#include "ResourceFixture.h"
#include "core/Text.h"
#include "render/EmdWriter.h"

#include <cmath>

namespace rendertest {
namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;

EmdFile Parse(const EmdDocument& doc)
{
    std::vector<uint8_t> bytes = WriteEmd(doc);
    EmdFile file;
    std::string error;
    EXPECT_TRUE(ParseEmd(bytes.data(), bytes.size(), file, &error)) << error;
    return file;
}

WeldedObject Weld(const EmdDocument& doc)
{
    EmdFile file = Parse(doc);
    WeldedObject out;
    EXPECT_EQ(file.objects.size(), 1u);
    if (!file.objects.empty()) {
        EXPECT_TRUE(WeldEmdObject(file.objects[0], out));
    }
    return out;
}

// A document using every part of the format: two materials, bones, weights, several normal
// and coordinate variants, three channels, two objects, two groups.
EmdDocument RichDocument(uint16_t version)
{
    EmdDocument doc = MakeBoxEmd(1, 2, 3, "box.tga");
    doc.version = version;
    doc.materials.push_back(MakeEmdMaterial("a.tga", "light.tga"));
    EmdBone root;
    CopyName(root.name, "Root");
    EmdBone child;
    CopyName(child.name, "Child");
    child.parent = 0;
    child.position = {0, 1, 0};
    doc.bones = {root, child};
    for (EmdWriteVertex& v : doc.objects[0].vertices) {
        v.weights = {{0, 0.75f}, {1, 0.25f}};
        v.channels.push_back({{0.5f, 0.5f}});
        v.channels.push_back({{0.1f, 0.2f}, {0.3f, 0.4f}});
    }
    doc.objects[0].groups[0].channelIndex.push_back(std::vector<int32_t>(36, 0));
    doc.objects[0].groups[0].channelIndex.push_back(std::vector<int32_t>(36, 1));
    EmdDocument quad = MakeQuadEmd(1, 1, "q.tga");
    quad.objects[0].groups[0].material = 1;
    doc.objects.push_back(quad.objects[0]);
    return doc;
}

TEST(EmdReading, WeldingMakesOneRenderVertexPerDistinctCorner)
{
    WeldedObject quad = Weld(MakeQuadEmd(2, 2, "t.tga"));
    EXPECT_EQ(quad.vertices.size(), 4u);
    ASSERT_EQ(quad.groupIndices.size(), 1u);
    EXPECT_EQ(quad.groupIndices[0], (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(quad.vertices[3].u0, 1.0f);
    EXPECT_EQ(quad.vertices[3].v0, 1.0f);
    EXPECT_EQ(quad.vertices[0].nz, -1.0f);
    EXPECT_EQ(quad.vertices[0].color, 0xFFFFFFFFu);
    // No weights: all of it on bone 0.
    EXPECT_EQ(quad.vertices[0].weights[0], 1.0f);
    EXPECT_EQ(quad.vertices[0].boneIndices, 0u);

    WeldedObject box = Weld(MakeBoxEmd(1, 1, 1, "t.tga"));
    EXPECT_EQ(box.vertices.size(), 24u);
    EXPECT_EQ(box.groupIndices[0].size(), 36u);
}

TEST(EmdReading, RenderVerticesFollowVertexOrderAndFirstAppearance)
{
    // Vertex 2 is used first, vertex 0 with two normals (second one met first), vertex 3 never.
    EmdDocument doc;
    doc.materials.push_back(MakeEmdMaterial(""));
    EmdWriteObject o;
    o.name = "Order";
    for (int i = 0; i < 4; ++i) {
        EmdWriteVertex v;
        v.position = {float(i), 0, 0};
        v.normals = {{1, 0, 0}, {0, 1, 0}};
        o.vertices.push_back(v);
    }
    EmdWriteGroup g;
    g.vertexIndex = {2, 0, 1, 0, 2, 1};
    g.normalIndex = {0, 1, 0, 0, 0, 0};
    o.groups.push_back(g);
    doc.objects.push_back(o);
    WeldedObject w = Weld(doc);
    // Vertex 0: normal 1 (combination 0), normal 0 (combination 1); vertex 1; vertex 2.
    ASSERT_EQ(w.vertices.size(), 4u);
    EXPECT_EQ(w.groupIndices[0], (std::vector<uint16_t>{3, 0, 2, 1, 3, 2}));
    EXPECT_EQ(w.vertices[0].ny, 1.0f);
    EXPECT_EQ(w.vertices[1].nx, 1.0f);
    EXPECT_EQ(w.vertices[3].x, 2.0f);
    // No channel in the group: coordinates (0, 0).
    EXPECT_EQ(w.vertices[3].u0, 0.0f);
}

TEST(EmdReading, WeightsKeepTheFirstFourInBothVersions)
{
    for (uint16_t version : {kEmdVersion0300, kEmdVersion0303}) {
        EmdDocument doc = MakeQuadEmd(1, 1, "");
        doc.version = version;
        doc.objects[0].vertices[0].weights = {{3, 0.5f}, {258, 0.25f}, {7, 0.125f}, {9, 0.0625f}, {11, 0.0625f}};
        EmdFile file = Parse(doc);
        ASSERT_EQ(file.objects.size(), 1u) << version;
        EXPECT_EQ(file.objects[0].vertices[0].weightCount, 5u);
        WeldedObject w;
        ASSERT_TRUE(WeldEmdObject(file.objects[0], w));
        const VertexSkinned& v = w.vertices[0];
        EXPECT_EQ(v.weights[0], 0.5f);
        EXPECT_EQ(v.weights[3], 0.0625f);
        // One byte per index, index 0 lowest; 258 keeps its low byte.
        EXPECT_EQ(v.boneIndices, 0x09070203u) << version;
        EXPECT_EQ(w.vertices[1].weights[0], 1.0f);
    }
}

TEST(EmdReading, EveryTruncatedPrefixAndDamagedFieldIsRefused)
{
    for (uint16_t version : {kEmdVersion0300, kEmdVersion0303}) {
        std::vector<uint8_t> bytes = WriteEmd(RichDocument(version));
        EmdFile file;
        ASSERT_TRUE(ParseEmd(bytes.data(), bytes.size(), file));
        EXPECT_EQ(file.objects.size(), 2u);
        EXPECT_EQ(file.materials.size(), 2u);
        EXPECT_STREQ(file.bones[1].name, "Child");
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
            EXPECT_FALSE(ParseEmd(prefix.data(), prefix.size(), file)) << "prefix of " << n << " bytes";
            EXPECT_TRUE(file.objects.empty());
        }
        // Bytes after the last object are not read.
        bytes.push_back(0xAB);
        EXPECT_TRUE(ParseEmd(bytes.data(), bytes.size(), file));
    }

    struct Damage {
        const char* what;
        std::function<void(EmdDocument&)> apply;
    };
    const std::vector<Damage> damages = {
        {"version", [](EmdDocument& d) { d.version = 0x0302; }},
        {"vertex index", [](EmdDocument& d) { d.objects[0].groups[0].vertexIndex[4] = 8; }},
        {"negative vertex index", [](EmdDocument& d) { d.objects[0].groups[0].vertexIndex[0] = -1; }},
        {"normal index", [](EmdDocument& d) { d.objects[0].groups[0].normalIndex[2] = 3; }},
        {"normal index below -1", [](EmdDocument& d) { d.objects[0].groups[0].normalIndex[2] = -2; }},
        {"coordinate index", [](EmdDocument& d) { d.objects[0].groups[0].channelIndex[0][5] = 4; }},
        {"second channel index", [](EmdDocument& d) { d.objects[0].groups[0].channelIndex[1][5] = 1; }},
    };
    for (const Damage& damage : damages) {
        EmdDocument doc = RichDocument(kEmdVersion0303);
        damage.apply(doc);
        std::vector<uint8_t> bytes = WriteEmd(doc);
        EmdFile file;
        EXPECT_FALSE(ParseEmd(bytes.data(), bytes.size(), file)) << damage.what;
    }

    // Counts patched in place: huge, negative, and a group claiming channels it has no room for.
    std::vector<uint8_t> good = WriteEmd(MakeQuadEmd(1, 1, ""));
    const size_t objectCount = 10 + 50 + 4; // header, material with its two empty names, bone count
    auto patched = [&](size_t at, int32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &value, 4);
        EmdFile file;
        return ParseEmd(b.data(), b.size(), file);
    };
    int32_t one = 0;
    std::memcpy(&one, &good[objectCount], 4);
    ASSERT_EQ(one, 1);
    EXPECT_FALSE(patched(objectCount, 0x7FFFFFFF));
    EXPECT_FALSE(patched(objectCount, -1));
    EXPECT_FALSE(patched(objectCount - 4, 0x10000000)); // bones
    const size_t vertexCount = objectCount + 4 + 5;       // "Quad" and its zero
    EXPECT_FALSE(patched(vertexCount, 0x40000000));
    std::vector<uint8_t> badMagic = good;
    badMagic[3] = 'x';
    EmdFile file;
    EXPECT_FALSE(ParseEmd(badMagic.data(), badMagic.size(), file));
    EXPECT_FALSE(ParseEmd(nullptr, 0, file));
}

TEST(EmdReading, ObjectsBeyond16BitIndicesAreRefused)
{
    auto strip = [](int vertices) {
        EmdDocument doc;
        doc.materials.push_back(MakeEmdMaterial(""));
        EmdWriteObject o;
        o.name = "Strip";
        o.vertices.resize(size_t(vertices));
        for (int i = 0; i < vertices; ++i) {
            o.vertices[size_t(i)].position = {float(i), 0, 0};
            o.vertices[size_t(i)].normals = {{0, 0, -1}};
        }
        EmdWriteGroup g;
        for (int i = 0; i < vertices; ++i) {
            g.vertexIndex.push_back(i);
            g.normalIndex.push_back(0);
        }
        while (g.vertexIndex.size() % 3) {
            g.vertexIndex.push_back(0);
            g.normalIndex.push_back(0);
        }
        o.groups.push_back(g);
        doc.objects.push_back(o);
        return doc;
    };
    WeldedObject w;
    EmdFile fits = Parse(strip(int(kMaxRenderVertices)));
    ASSERT_TRUE(WeldEmdObject(fits.objects[0], w));
    EXPECT_EQ(w.vertices.size(), size_t(kMaxRenderVertices));
    EXPECT_EQ(w.groupIndices[0][kMaxRenderVertices - 1], 65535);
    EmdFile over = Parse(strip(int(kMaxRenderVertices) + 1));
    std::string error;
    EXPECT_FALSE(WeldEmdObject(over.objects[0], w, &error));
    EXPECT_NE(error.find("65537"), std::string::npos) << error;
    Mesh mesh;
    EXPECT_FALSE(mesh.Build(over));
    EXPECT_TRUE(mesh.objects.empty());
}

TEST(EmdReading, BindPoseComesFromTheBoneQuaternionAndPosition)
{
    EmdDocument doc = MakeQuadEmd(1, 1, "");
    EmdBone bone;
    CopyName(bone.name, "Hip");
    bone.rotation = {0, 0, 0, 1};
    bone.position = {1, 2, 3};
    doc.bones = {bone};
    Mesh mesh;
    ASSERT_TRUE(mesh.Build(Parse(doc)));
    ASSERT_EQ(mesh.bones.size(), 1u);
    Matrix expected = MatrixTranslation(1, 2, 3);
    Matrix inverse = MatrixTranslation(-1, -2, -3);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(mesh.bones[0].bind.Data()[i], expected.Data()[i]) << i;
        EXPECT_FLOAT_EQ(mesh.bones[0].inverseBind.Data()[i], inverse.Data()[i]) << i;
    }
    // Version 0x0300 files carry no bind pose.
    doc.version = kEmdVersion0300;
    ASSERT_TRUE(mesh.Build(Parse(doc)));
    EXPECT_TRUE(MatrixIsIdentity(mesh.bones[0].bind));
}

TEST(MeshPlacement, ScaleRotationPositionAndBoxesMatchHandWorkedValues)
{
    // A box 2 x 4 x 6 whose centre is (1, 2, 3).
    EmdDocument doc = MakeBoxEmd(2, 4, 6, "");
    for (EmdWriteVertex& v : doc.objects[0].vertices)
        v.position = v.position + Vector3{1, 2, 3};
    Mesh mesh;
    ASSERT_TRUE(mesh.Build(Parse(doc)));
    EXPECT_FLOAT_EQ(mesh.objects[0].radius, std::sqrt(1.0f + 4.0f + 9.0f));

    EXPECT_FLOAT_EQ(mesh.FitHeight(2.0f), 0.5f);
    EXPECT_FLOAT_EQ(mesh.world._11, 0.5f);
    EXPECT_FLOAT_EQ(mesh.world._33, 0.5f);
    // Drawn centred on the box centre.
    EXPECT_FLOAT_EQ(mesh.world._41, -0.5f);
    EXPECT_FLOAT_EQ(mesh.world._42, -1.0f);
    EXPECT_FLOAT_EQ(mesh.world._43, -1.5f);
    EXPECT_FLOAT_EQ(mesh.halfExtents.y, 1.0f);
    EXPECT_FLOAT_EQ(mesh.negativeHalfExtents.z, -1.5f);
    EXPECT_FLOAT_EQ(mesh.radiusFactor, 0.5f);

    mesh.SetScale(1, 0, 1); // a 0 counts as 1
    mesh.SetPosition(10, 0, 0);
    float corners[24];
    ASSERT_EQ(mesh.WorldBoxCorners(corners, 24), 1);
    const float expected[24] = {11, 2, 3, 9, -2, -3, 9, 2, 3, 11, -2, 3, 11, 2, -3, 11, -2, -3, 9, 2, -3, 9, -2, 3};
    for (int i = 0; i < 24; ++i)
        EXPECT_NEAR(corners[i], expected[i], 1e-5f) << i;

    // A quarter turn about Y swaps the x and z extents.
    mesh.SetRotation(0, 90, 0);
    mesh.WorldBoxCorners(corners, 24);
    EXPECT_NEAR(corners[0], 13.0f, 1e-5f);
    EXPECT_NEAR(corners[2], 1.0f, 1e-5f);
    // Too little room: nothing is written past it.
    float small[3] = {-1, -1, -1};
    EXPECT_EQ(mesh.WorldBoxCorners(small, 3), 1);
    EXPECT_NEAR(small[0], 13.0f, 1e-5f);
}

TEST(MeshPlacement, RotationOrdersComposeTheAxisMatricesAsListed)
{
    Mesh mesh;
    // The y and x axes turned 90 degrees about each of X, Y and Z, composed in the six orders
    // (left factor first); worked by hand from the three axis matrices, all six differ.
    struct Case {
        int order;
        Vector3 y, x;
    };
    const Case cases[] = {{0, {0, -1, 0}, {0, 0, 1}}, {1, {1, 0, 0}, {0, -1, 0}}, {2, {0, 0, -1}, {1, 0, 0}},
                          {3, {1, 0, 0}, {0, 1, 0}},  {4, {0, 0, 1}, {-1, 0, 0}}, {5, {0, 1, 0}, {0, 0, 1}}};
    for (const Case& c : cases) {
        mesh.rotationOrder = c.order;
        mesh.SetRotation(90, 90, 90);
        Vector3 y = Vec3TransformNormal({0, 1, 0}, mesh.rotation);
        Vector3 x = Vec3TransformNormal({1, 0, 0}, mesh.rotation);
        EXPECT_NEAR(y.x, c.y.x, 1e-6f) << c.order;
        EXPECT_NEAR(y.y, c.y.y, 1e-6f) << c.order;
        EXPECT_NEAR(y.z, c.y.z, 1e-6f) << c.order;
        EXPECT_NEAR(x.x, c.x.x, 1e-6f) << c.order;
        EXPECT_NEAR(x.y, c.x.y, 1e-6f) << c.order;
        EXPECT_NEAR(x.z, c.x.z, 1e-6f) << c.order;
    }
    // +sin below the diagonal: the x axis turned 90 degrees about Y points to +z.
    mesh.rotationOrder = 0;
    mesh.SetRotation(0, 90, 0);
    Vector3 x = Vec3TransformNormal({1, 0, 0}, mesh.rotation);
    EXPECT_NEAR(x.z, 1.0f, 1e-6f);
}

// ------------------------------------------------------------------ with a device

class MeshTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        // Left half red, right half green.
        WriteBytes(Data("Textures/halves.tga"), MakeTga(2, 1, {kRed, kGreen}, true));
        RenderDevice& d = GetRenderDevice();
        d.SetView(Matrix());
        d.SetProjection(MakeProjection());
        d.SetWorld(Matrix());
    }
    // The mesh placed 3 units in front of the camera.
    Mesh* LoadQuad(const char* name, const char* texture) { return Load(name, MakeQuadEmd(2, 2, texture)); }
    Mesh* Load(const char* name, const EmdDocument& doc)
    {
        std::filesystem::create_directories(Data("Meshes"));
        if (!WriteEmdFile((Data("Meshes") / name).string(), doc))
            return nullptr;
        MeshRef ref = GetMeshManager().LoadMesh(name, "Data\\Meshes\\");
        Mesh* mesh = GetMeshManager().GetMesh(ref.index);
        if (mesh)
            mesh->SetPosition(0, 0, 3);
        return mesh;
    }
    // The first and last drawn (not background) columns of row y.
    void DrawnColumns(int y, uint32_t background, int& first, int& last) const
    {
        first = last = -1;
        for (int x = 0; x < kSize; ++x)
            if ((Pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                if (first < 0)
                    first = x;
                last = x;
            }
    }
};

TEST_F(MeshTest, TexturedMeshIsDrawn)
{
    std::filesystem::create_directories(Data("Meshes"));
    Mesh* mesh = LoadQuad("quad.emd", "halves.tga");
    ASSERT_NE(mesh, nullptr);
    Clear();
    mesh->Render();
    EXPECT_EQ(mesh->triangleCount, 2);
    EXPECT_COLOR_NEAR(Pixel(20, 32), kRed, 0);
    EXPECT_COLOR_NEAR(Pixel(44, 32), kGreen, 0);
    EXPECT_COLOR_NEAR(Pixel(2, 32), 0xFF000000u, 0);
    // Without textures it is drawn in its vertex colour.
    mesh->UseTextures = false;
    GetTextureManager().Bind(0, -1);
    Clear();
    mesh->Render();
    EXPECT_COLOR_NEAR(Pixel(20, 32), 0xFFFFFFFFu, 0);
    // The world transform the caller had is back.
    EXPECT_TRUE(MatrixIsIdentity(GetRenderDevice().GetWorld()));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MeshTest, MeshIsDrawnWithTheShaderPairAndAConstantSetByName)
{
    CopyProjectData("Shaders");
    ShaderManager& sm = GetShaderManager();
    sm.Init(headless->Window());
    std::filesystem::create_directories(Data("Meshes"));
    Mesh* mesh = LoadQuad("quad.emd", "halves.tga");
    ASSERT_NE(mesh, nullptr);

    char name[128] = "Simple";
    mesh->AnimatedShaderName(name);
    EXPECT_STREQ(name, "Simple");
    VertexShaderRef vs = sm.FindVertexShader(name);
    PixelShaderRef ps = sm.FindPixelShader(name);
    RenderDevice& d = GetRenderDevice();
    Matrix wvp = mesh->world * d.GetView() * d.GetProjection();
    ASSERT_TRUE(sm.SetMatrix(vs, "matWorldViewProj", wvp));
    ASSERT_TRUE(sm.SetVector(vs, "Color", Vector4{0.5f, 1.0f, 1.0f, 1.0f}));
    sm.SetShaders(&vs, &ps);
    Clear();
    mesh->Render();
    sm.SetShaders(nullptr, nullptr);
    EXPECT_COLOR_NEAR(Pixel(20, 32), 0xFF800000u, 2);
    EXPECT_COLOR_NEAR(Pixel(44, 32), kGreen, 0);
}

// Render draws its groups with texture alpha under the alpha test: blended over what is there
// (source alpha, inverse source alpha) with the mesh's AlphaRef by default; with AlphaBlend,
// added (the host's source alpha, one) with the fixed reference 20; with AlphaBlend and
// CustomAlpha, blended again with AlphaRef. It leaves blending and the test off and the
// destination factor at one, the hosts' additive setting.
TEST_F(MeshTest, AlphaModesBlendAndTestAsSet)
{
    // Left texel half opaque red, right texel red at alpha 10.
    WriteBytes(Data("Textures/alpha.tga"), MakeTga(2, 1, {0x80FF0000u, 0x0AFF0000u}, true));
    Mesh* mesh = LoadQuad("alpha.emd", "alpha.tga");
    ASSERT_NE(mesh, nullptr);
    constexpr uint32_t kBlue = 0xFF0000FFu;
    struct Case {
        const char* name;
        bool alphaBlend, customAlpha;
        int alphaRef;
        uint32_t left, right;
    } cases[] = {
        {"default", false, false, 0, 0xFF80007Fu, 0xFF0A00F5u},
        {"default, reference 100", false, false, 100, 0xFF80007Fu, kBlue},
        {"alpha blend", true, false, 100, 0xFF8000FFu, kBlue},
        {"alpha blend, reference 5", true, false, 5, 0xFF8000FFu, kBlue},
        {"alpha blend, custom alpha", true, true, 5, 0xFF80007Fu, 0xFF0A00F5u},
        {"alpha blend, custom alpha, reference 100", true, true, 100, 0xFF80007Fu, kBlue},
    };
    RenderDevice& d = GetRenderDevice();
    // Each case draws with the states the one before left, as a scene's meshes do.
    for (const Case& c : cases) {
        mesh->AlphaBlend = c.alphaBlend;
        mesh->CustomAlpha = c.customAlpha;
        mesh->AlphaRef = c.alphaRef;
        Clear(kBlue);
        mesh->Render();
        EXPECT_COLOR_NEAR(Pixel(20, 32), c.left, 2) << c.name;
        EXPECT_COLOR_NEAR(Pixel(44, 32), c.right, 2) << c.name;
        EXPECT_EQ(d.GetRenderState(RS_ALPHABLENDENABLE), 0u) << c.name;
        EXPECT_EQ(d.GetRenderState(RS_ALPHATESTENABLE), 0u) << c.name;
        EXPECT_EQ(d.GetRenderState(RS_DESTBLEND), uint32_t(BLEND_ONE)) << c.name;
    }
}

// A material whose tiling flag is 0 mirrors the texture in that direction; 1 repeats it. The
// quad's u runs from 0 to 2 over the left-red, right-green texture.
TEST_F(MeshTest, TilingFlagsMirrorOrRepeat)
{
    for (int tileU : {1, 0}) {
        EmdDocument doc = MakeQuadEmd(2, 2, "halves.tga");
        doc.materials[0].tileU = tileU;
        for (EmdWriteVertex& v : doc.objects[0].vertices)
            v.channels[0][0].x *= 2.0f;
        std::string name = "tiled" + std::to_string(tileU) + ".emd";
        Mesh* mesh = Load(name.c_str(), doc);
        ASSERT_NE(mesh, nullptr);
        Clear();
        mesh->Render();
        int first = -1, last = -1;
        DrawnColumns(32, 0xFF000000u, first, last);
        ASSERT_GT(last - first, 16) << "the quad is not drawn across the middle row";
        // The middle of each quarter of the quad: u = 0.25, 0.75, 1.25, 1.75.
        auto quarter = [&](int q) { return Pixel(first + (last - first + 1) * (2 * q + 1) / 8, 32); };
        const uint32_t repeat[4] = {kRed, kGreen, kRed, kGreen}, mirror[4] = {kRed, kGreen, kGreen, kRed};
        for (int q = 0; q < 4; ++q)
            EXPECT_COLOR_NEAR(quarter(q), tileU ? repeat[q] : mirror[q], 0) << "tileU " << tileU << " quarter " << q;
        // Render puts back the repeating addressing it found.
        uint32_t address = 0;
        GetRenderDevice().Device()->GetSamplerState(0, SAMP_ADDRESSU, &address);
        EXPECT_EQ(address, uint32_t(TADDRESS_WRAP));
    }
}

// The material's second texture modulates the first on stage 1 (as the hosts set stage 1 up),
// unless UseSecondTexture is off; stage 1 is left empty afterwards.
TEST_F(MeshTest, SecondTextureModulatesTheFirst)
{
    WriteBytes(Data("Textures/shade.tga"), MakeTga(2, 1, {0xFF808080u, 0xFF808080u}, true));
    EmdDocument doc = MakeQuadEmd(2, 2, "halves.tga");
    doc.materials[0] = MakeEmdMaterial("halves.tga", "shade.tga");
    Mesh* mesh = Load("shaded.emd", doc);
    ASSERT_NE(mesh, nullptr);
    for (bool useSecond : {true, false}) {
        mesh->UseSecondTexture = useSecond;
        Clear();
        mesh->Render();
        EXPECT_COLOR_NEAR(Pixel(20, 32), useSecond ? 0xFF800000u : kRed, 1) << "second texture " << useSecond;
        EXPECT_COLOR_NEAR(Pixel(44, 32), useSecond ? 0xFF008000u : kGreen, 1) << "second texture " << useSecond;
    }
    // Stage 1 is emptied after Render: a mesh that does not bind it comes out unshaded.
    mesh->UseSecondTexture = true;
    Mesh* plain = LoadQuad("plain.emd", "halves.tga");
    ASSERT_NE(plain, nullptr);
    plain->UseSecondTexture = false;
    mesh->Render();
    Clear();
    plain->Render();
    EXPECT_COLOR_NEAR(Pixel(20, 32), kRed, 0);
}

// A graph stand-in: bone 0 moved by a fixed offset.
class ShiftPose : public SkinningPose {
public:
    int PoseBoneCount() const override { return 1; }
    void SetBindPose(int bone, const Matrix& bind, const Matrix&) override
    {
        bindCalls.push_back(bone);
        lastBind = bind;
    }
    void ComputeSkinning() override { ++computed; }
    Matrix SkinningMatrix(int) const override { return MatrixTranslation(shift, 0, 0); }
    float shift = 0.0f;
    int computed = 0;
    std::vector<int> bindCalls;
    Matrix lastBind;
};

TEST_F(MeshTest, SkinnedMeshFollowsTheBonesOfItsGraph)
{
    CopyProjectData("Shaders");
    ShaderManager& sm = GetShaderManager();
    sm.Init(headless->Window());
    EmdDocument doc = MakeQuadEmd(1, 1, "halves.tga");
    EmdBone bone;
    CopyName(bone.name, "Root");
    bone.position = {0, 0.5f, 0};
    doc.bones = {bone, bone};
    std::filesystem::create_directories(Data("Meshes"));
    ASSERT_TRUE(WriteEmdFile((Data("Meshes") / "skin.emd").string(), doc));
    Mesh* mesh = GetMeshManager().GetMesh(GetMeshManager().LoadMesh("skin.emd", "Data\\Meshes\\").index);
    ASSERT_NE(mesh, nullptr);
    mesh->SetPosition(0, 0, 3);

    ShiftPose pose;
    mesh->AttachAnimGraph(&pose);
    EXPECT_EQ(pose.bindCalls, std::vector<int>{0});
    EXPECT_FLOAT_EQ(pose.lastBind._42, 0.5f);
    char name[128] = "Simple";
    mesh->AnimatedShaderName(name);
    EXPECT_STREQ(name, "Simple_anim");
    VertexShaderRef vs = sm.FindVertexShader(name);
    PixelShaderRef ps = sm.FindPixelShader("Simple");
    ASSERT_GE(vs.index, 0);
    RenderDevice& d = GetRenderDevice();
    ASSERT_TRUE(sm.SetMatrix(vs, "matWorldViewProj", mesh->world * d.GetView() * d.GetProjection()));
    ASSERT_TRUE(sm.SetVector(vs, "Color", Vector4{1, 1, 1, 1}));

    auto litColumns = [&] {
        Clear();
        sm.SetShaders(&vs, &ps);
        mesh->Render();
        sm.SetShaders(nullptr, nullptr);
        int first = -1, last = -1;
        for (int x = 0; x < kSize; ++x)
            if (Pixel(x, 32) != 0xFF000000u) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return std::pair<int, int>(first, last);
    };
    auto still = litColumns();
    pose.shift = 1.0f;
    auto moved = litColumns();
    EXPECT_EQ(pose.computed, 2);
    ASSERT_GE(still.first, 0);
    ASSERT_GE(moved.first, 0);
    // One unit at 3 units' distance: about 0.68 of half the target, 21 pixels.
    EXPECT_NEAR(moved.first - still.first, 22, 2);
    EXPECT_NEAR(moved.second - still.second, 22, 2);
    // The second bone has no graph bone and stays at identity.
    ASSERT_EQ(mesh->boneMatrices.size(), 2u);
    EXPECT_TRUE(MatrixIsIdentity(mesh->boneMatrices[1]));
    mesh->AttachAnimGraph(nullptr);
}

TEST_F(MeshTest, TheCacheSharesByNameAndFolderAndWarnsOncePerEntry)
{
    MeshManager& mm = GetMeshManager();
    std::filesystem::create_directories(Data("Meshes"));
    ASSERT_TRUE(WriteEmdFile((Data("Meshes") / "box.emd").string(), MakeBoxEmd(1, 1, 1, "")));
    MeshRef first = mm.LoadMesh("box.emd", "Data\\Meshes\\");
    ASSERT_GE(first.index, 0);
    std::filesystem::remove(Data("Meshes/box.emd"));
    MeshRef again = mm.LoadMesh("box.emd", "Data\\Meshes\\");
    EXPECT_EQ(again.index, first.index);
    EXPECT_NE(mm.GetMesh(again.index), nullptr);
    EXPECT_TRUE(boxes.empty());

    // Another letter case is another entry (and here a missing file).
    MeshRef upper = mm.LoadMesh("BOX.emd", "Data\\Meshes\\");
    EXPECT_NE(upper.index, first.index);
    EXPECT_EQ(mm.GetMesh(upper.index), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "EMD file BOX.emd not loaded. There why some objects will be missed.");
    EXPECT_EQ(boxes[0].caption, "Warning!");

    // A truncated file fails the same way, once however often it is asked for.
    std::vector<uint8_t> bytes = WriteEmd(MakeBoxEmd(1, 1, 1, ""));
    bytes.resize(bytes.size() / 2);
    WriteBytes(Data("Meshes/half.emd"), bytes);
    MeshRef half = mm.LoadMesh("half.emd", "Data\\Meshes\\");
    EXPECT_EQ(mm.LoadMesh("half.emd", "Data\\Meshes\\").index, half.index);
    EXPECT_EQ(mm.GetMesh(half.index), nullptr);
    EXPECT_EQ(boxes.size(), 2u);
    // Mended on disk, the same entry loads on the next request.
    ASSERT_TRUE(WriteEmdFile((Data("Meshes") / "half.emd").string(), MakeBoxEmd(1, 1, 1, "")));
    EXPECT_NE(mm.GetMesh(mm.LoadMesh("half.emd", "Data\\Meshes\\").index), nullptr);

    mm.Quiet = true;
    mm.LoadMesh("quiet.emd", "Data\\Meshes\\");
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(mm.LoadMesh("", "Data\\Meshes\\").index, -1);
}

} // namespace
} // namespace rendertest

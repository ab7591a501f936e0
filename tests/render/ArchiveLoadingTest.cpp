// The screensaver's way of loading: the same Data tree packed with `voxra-pack create` and
// read through the media archive gives the same entries and the same pixels as from disk.
#include "ResourceFixture.h"
#include "render/EmdWriter.h"
#include "support/RunProgram.h"

#include <fstream>
#include <iterator>

namespace rendertest {
namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

class ArchiveLoadingTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        WriteBytes(Data("Textures/halves.tga"), MakeTga(2, 1, {kRed, kGreen}, true));
        WriteBytes(Data("Textures/A.tga"), MakeTga(2, 2, Solid(2, 2, kRed), false));
        WriteBytes(Data("Textures/B.dds"), MakeDds(FMT_DXT1, 4, 4, Solid(4, 4, kBlue)));
        // The list has no final line end: in the archive its last duration ends the block.
        WriteText(Data("Textures/Wave.ifl"), "A.tga 0.5\r\nB.dds 0.25");
        WriteBytes(Data("Textures/Water/A.tga"), MakeTga(2, 2, Solid(2, 2, kRed), true));
        WriteText(Data("Textures/Water/Self.ifl"), "Self.ifl 1\r\nA.tga 1\r\n");
        std::filesystem::create_directories(Data("Meshes"));
        EmdDocument doc = MakeQuadEmd(2, 2, "halves.tga");
        doc.materials[0] = MakeEmdMaterial("halves.tga", "Wave.ifl");
        ASSERT_TRUE(WriteEmdFile((Data("Meshes") / "Quad.emd").string(), doc));
        CopyProjectData("Shaders");
        RenderDevice& d = GetRenderDevice();
        d.SetView(Matrix());
        d.SetProjection(MakeProjection());
    }

    // Loads the mesh, the list and the shaders, and draws the mesh with the shader pair at
    // three play positions of the list (on stage 1 as the light map). Returns the frames.
    std::vector<std::vector<uint32_t>> LoadAndDraw()
    {
        std::vector<std::vector<uint32_t>> frames;
        TextureManager& tm = GetTextureManager();
        ShaderManager& sm = GetShaderManager();
        sm.Init(headless->Window());
        MeshRef ref = GetMeshManager().LoadMesh("Quad.emd", "Data\\Meshes\\");
        Mesh* mesh = GetMeshManager().GetMesh(ref.index);
        EXPECT_NE(mesh, nullptr);
        if (!mesh)
            return frames;
        EXPECT_STREQ(mesh->materials[0].secondTexture.name, "Wave.ifl");
        int wave = mesh->materials[0].secondTexture.index;
        EXPECT_GE(wave, 0);
        self = tm.LoadTexture("Self.ifl", "Data\\Textures\\Water\\").index;
        mesh->SetPosition(0, 0, 3);
        VertexShaderRef vs = sm.FindVertexShader("simple");
        PixelShaderRef ps = sm.FindPixelShader("simple");
        RenderDevice& d = GetRenderDevice();
        EXPECT_TRUE(sm.SetMatrix(vs, "matWorldViewProj", mesh->world * d.GetView() * d.GetProjection()));
        EXPECT_TRUE(sm.SetVector(vs, "Color", Vector4{1, 1, 1, 1}));
        for (int i = 0; i < 3; ++i) {
            Clear();
            sm.SetShaders(&vs, &ps);
            mesh->Render();
            sm.SetShaders(nullptr, nullptr);
            frames.push_back(headless->ReadTarget());
            tm.Animate(0.3f);
        }
        entries = tm.EntryCount();
        return frames;
    }

    int entries = 0;
    int self = -1;
};

TEST_F(ArchiveLoadingTest, TheSameResourcesLoadTheSameFromDiskAndFromAPackedArchive)
{
    std::vector<std::vector<uint32_t>> fromDisk = LoadAndDraw();
    ASSERT_EQ(fromDisk.size(), 3u);
    int diskEntries = entries;
    // Red times light map: frame A (red) at 0 and 0.3 s, frame B (blue) at 0.6 s.
    auto at = [](const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * kSize + size_t(x)] | 0xFF000000u; };
    EXPECT_COLOR_NEAR(at(fromDisk[0], 20, 32), kRed, 0);
    EXPECT_COLOR_NEAR(at(fromDisk[1], 20, 32), kRed, 0);
    EXPECT_COLOR_NEAR(at(fromDisk[2], 20, 32), 0xFF000000u, 0);
    EXPECT_COLOR_NEAR(at(fromDisk[0], 44, 32), 0xFF000000u, 0);
    ASSERT_NE(GetTextureManager().Entry(self), nullptr);
    EXPECT_EQ(GetTextureManager().Entry(self)->frames.size(), 2u);
    EXPECT_TRUE(boxes.empty());

    std::filesystem::path archive = dir->Path() / "media.rar";
    ASSERT_EQ(testsupport::RunProgram(testpaths::BinDir() / "voxra-pack", {"create", archive.string(), "Data"},
                                      dir->Path()),
              0);
    std::ifstream in(archive, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    // Nothing is left on disk to fall back on.
    std::filesystem::rename(dir->Path() / "Data", dir->Path() / "Packed");

    ResetManagers();
    GetTextureManager().Init(GetRenderDevice().BackBufferFormat(), headless->Window());
    GetBufferPool().Init(headless->Window());
    SetResourceArchive(MediaArchive{bytes.data(), uint32_t(bytes.size())});
    GetTextureManager().UseArchive = true;
    GetShaderManager().UseArchive = true;
    GetMeshManager().UseArchive = true;
    std::vector<std::vector<uint32_t>> fromArchive = LoadAndDraw();
    EXPECT_EQ(entries, diskEntries);
    ASSERT_EQ(fromArchive.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(fromArchive[i] == fromDisk[i]) << "frame " << i;
    EXPECT_TRUE(GetTextureManager().Entry(GetTextureManager().LoadTexture("halves.tga", "Data\\Textures\\").index)->FromMemory);

    // A name the archive lacks: no entry, no warning, index -1.
    int before = GetTextureManager().EntryCount();
    EXPECT_EQ(GetTextureManager().LoadTexture("absent.tga", "Data\\Textures\\").index, -1);
    EXPECT_EQ(GetTextureManager().EntryCount(), before);
    EXPECT_TRUE(boxes.empty());
    // Shaders are compiled from the archive again after a reset.
    GetShaderManager().ReleaseShaders();
    GetShaderManager().RecompileShaders();
    EXPECT_NE(GetShaderManager().VertexEntries()[size_t(GetShaderManager().FindVertexShader("simple").index)].shader,
              nullptr);
}

} // namespace
} // namespace rendertest

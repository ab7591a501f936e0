// The scene editor's headless run keeps a scene with models as it was: two Model nodes, one
// animated by a graph whose clip and mesh exist, one static, loaded and saved byte for byte.
#include "ModelFixture.h"

#include "core/Text.h"
#include "nodes/TNode_Model.h"
#include "render/EmdWriter.h"
#include "support/RunProgram.h"

namespace voxra::modeltest {
namespace {

using EditorRoundTrip = ModelFixture;

// Saves a scene from the test process, lets the editor binary load it headlessly, run five frames
// and save it again, then requires the two files to match exactly.
TEST_F(EditorRoundTrip, SceneWithTwoModelsIsSavedByteForByte)
{
    EmdDocument skin = MakeBoxEmd(1, 2, 1, "");
    EmdBone root;
    CopyName(root.name, "Root");
    // The single bone is named "Root" to match the clip's one track, so the animation has a bone
    // to move.
    skin.bones = {root};
    ASSERT_TRUE(WriteEmdFile((dir / "Data/Meshes/walker.emd").string(), skin));
    ASSERT_TRUE(WriteEmdFile((dir / "Data/Meshes/rock.emd").string(), MakeSphereEmd(1, 6, 8, "")));
    EsaClip clip;
    clip.length = 300;
    clip.interval = 100;
    clip.tracks.resize(1);
    CopyName(clip.tracks[0].name, "Root");
    // Four keys, one per 100-unit interval over length 300; y rises as t/300, so t = 200 gives
    // 0.6667 and t = 300 gives 1.0.
    for (int32_t t : {0, 100, 200, 300})
        clip.tracks[0].positions.push_back({t, {0.0f, float(t) / 300.0f, 0.0f}});
    std::vector<uint8_t> esa = WriteEsa(clip);
    testsupport::WriteFile(dir / "Data/Meshes/bob.esa", std::string(esa.begin(), esa.end()));
    EapGraph graph;
    graph.startNode = "Bob";
    graph.nodes.resize(1);
    graph.nodes[0].name = "Bob";
    graph.nodes[0].looped = true;
    graph.sequences = {{"bob.esa", "\\Data\\Meshes\\"}};
    testsupport::WriteFile(dir / "Data/Meshes/bob.eap", WriteEap(graph));

    auto* walker = static_cast<TNode_Model*>(TNode_Model_Desc::Instance().Create());
    GetScene().SceneObjects().push_back(walker);
    walker->SetName("Walker");
    walker->SetMeshFile("walker.emd");
    // This must succeed before the scene is saved, so the mesh, clip and graph files above have to
    // be written first.
    ASSERT_TRUE(walker->SetAnimGraphFile("bob.eap"));
    walker->position = {1.0f, 0.5f, 6.0f};
    walker->rotation = MatrixRotationY(0.25f);
    walker->G = 0.25f;
    auto* rock = static_cast<TNode_Model*>(TNode_Model_Desc::Instance().Create());
    GetScene().SceneObjects().push_back(rock);
    // The ampersand and angle brackets make the round trip depend on the save escaping them and
    // the load reading them back unchanged.
    rock->SetName("Rock & <Stone>");
    rock->SetMeshFile("rock.emd");
    rock->scale = {2.0f, 2.0f, 2.0f};
    rock->Alpha = 0.5f;
    rock->UseLightMap = true;
    ASSERT_EQ(GetScene().Save("in.xml"), 0);
    std::string saved = testsupport::ReadFile(dir / "in.xml");

    // The editor runs with the temporary directory as its working directory, so the relative scene
    // names resolve there; its output goes to editor.log, which the failure message prints.
    int status = testsupport::RunProgram(testpaths::BinDir() / "voxra-editor",
                                         {"--headless", "--frames", "5", "--scene", "in.xml", "--save", "out.xml"},
                                         dir.Path(), dir / "editor.log");
    ASSERT_EQ(status, 0) << testsupport::ReadFile(dir / "editor.log");
    EXPECT_EQ(testsupport::ReadFile(dir / "out.xml"), saved);
    // Both meshes and the graph were found: nothing was reported missing.
    EXPECT_EQ(testsupport::ReadFile(dir / "editor.log").find("not loaded"), std::string::npos);
}

} // namespace
} // namespace voxra::modeltest

// The scene file for the light, sky, sun, fade and billboard types: every type comes back byte
// for byte with its properties in the order the file format gives them, a sky box keeps the
// sides a file names and the placeholder text of the others without looking for them, and
// texture names that would leave the Data folder are not looked for at all.
#include "nodedraw/NodeDrawFixture.h"

#include "core/Text.h"

#include "nodes/TNode_AmbientLight.h"
#include "nodes/TNode_BillBoards.h"
#include "nodes/TNode_DirectionLight.h"
#include "nodes/TNode_Fade.h"
#include "nodes/TNode_GFX_PL_Flare.h"
#include "nodes/TNode_PointLight.h"
#include "nodes/TNode_SkyBox.h"
#include "nodes/TNode_Sun.h"

namespace nodedraw {
namespace {

// The fixture saves the scene to text, loads text into an emptied scene, and finds properties in
// the saved text to compare with lines in the file's layout.
class LookNodesFileTest : public NodeDrawTest {
protected:
    std::string SaveText()
    {
        std::filesystem::path path = dir->Path() / "scene.xml";
        // SaveText reads the file back whatever the save returned; the failed expectation is the
        // only sign of a failed save.
        EXPECT_EQ(GetScene().Save(path.string().c_str()), 0);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    int32_t LoadText(const std::string& text)
    {
        // The scene is emptied first, so the loaded nodes do not add to those the test built.
        ResetScene();
        return GetScene().LoadFromMemory(text.data(), text.size());
    }

    // The properties of the first node of that type name, from "<Properties>" to its end.
    static std::string PropertiesOf(const std::string& file, const std::string& type)
    {
        size_t at = file.find("<Type val=\"" + type + "\">");
        if (at == std::string::npos)
            return "";
        // Both searches start at the type tag, so the result runs from "<Properties>" up to, but
        // not including, the first closing tag after that type.
        size_t from = file.find("<Properties>", at), to = file.find("</Properties>", at);
        return file.substr(from, to - from);
    }

    static std::string Line(int level, const std::string& name, const std::string& value)
    {
        // For example, Line(5, "R", "1.000000") gives ten spaces, then <R val="1.000000">, CRLF,
        // </R> and CRLF; only the opening tag is indented.
        return std::string(size_t(level) * 2, ' ') + "<" + name + " val=\"" + value + "\">\r\n</" + name + ">\r\n";
    }
};

TEST_F(LookNodesFileTest, EveryTypeRoundTripsByteForByte)
{
    auto* ambient = Create<TNode_AmbientLight>("AmbientLight");
    ambient->R = 0.25f, ambient->G = 0.5f, ambient->B = 0.75f;
    auto* direction = Create<TNode_DirectionLight>("DirectionLight");
    direction->rotation = MatrixRotationX(0.5f) * MatrixRotationY(0.25f);
    direction->R = 0.125f;
    auto* point = Create<TNode_PointLight>("PointLight");
    point->position = {1.0f, 2.0f, 3.0f};
    point->Radius = 7.5f;
    point->B = 0.5f;
    auto* flare = dynamic_cast<TNode_GFX_PL_Flare*>(CreateGfx("PtL Flare"));
    // The flare is a modifier of the point light, not a scene object, so the scene holds seven
    // nodes.
    flare->AttachTo(*point);
    point->modifiers.push_back(flare);
    flare->Size = 4.5f;
    CopyName(flare->TexName, "glow.png");
    auto* sky = Create<TNode_SkyBox>("SkyBox");
    sky->SetSide(0, "front.jpg");
    sky->SetSide(4, "up.jpg");
    auto* sun = Create<TNode_Sun>("Sun");
    sun->rotation = MatrixRotationZ(-0.3f);
    sun->G = 0.9f;
    auto* fade = Create<TNode_Fade>("Fade");
    fade->R = 0.5f;
    auto* boards = Create<TNode_BillBoards>("BillBoards");
    boards->init_overall_power = 0.75f;
    boards->billboards = {{1.0f, 2.0f, 3.0f, 4.0f, 1.5f}, {-1.0f, 0.0f, 0.5f, 1.0f, 1.0f}};
    boards->ResizeBuffer();
    CopyName(boards->TexName, "leaf.tga");

    const std::string first = SaveText();
    ASSERT_EQ(LoadText(first), 0);
    ASSERT_EQ(GetScene().SceneObjects().size(), 7u) << first;
    // A second save of the loaded scene must match the first save byte for byte.
    EXPECT_EQ(SaveText(), first);

    // Properties in the order of the file format.
    std::string d = PropertiesOf(first, "DirectionLight");
    EXPECT_LT(d.find("<m11 "), d.find("<m33 "));
    EXPECT_LT(d.find("<m33 "), d.find("<R "));
    // R was never set on the point light, so the expected 1.000000 is its default.
    EXPECT_NE(PropertiesOf(first, "PointLight").find(Line(5, "z", "3.000000") + Line(5, "Radius", "7.500000") +
                                                     Line(5, "R", "1.000000")),
              std::string::npos);
    // The flare's properties sit one level deeper than its light's.
    EXPECT_NE(first.find(Line(6, "TexName", "glow.png") + Line(6, "Size", "4.500000")), std::string::npos);
    std::string s = PropertiesOf(first, "Sun");
    EXPECT_LT(s.find("<z "), s.find("<m11 "));
    EXPECT_LT(s.find("<m33 "), s.find("<R "));
    std::string b = PropertiesOf(first, "BillBoards");
    EXPECT_NE(b.find(Line(5, "TexName", "leaf.tga") + Line(5, "init_overall_power", "0.750000") +
                     "          <BillBoard>\r\n" + Line(6, "x", "1.000000") + Line(6, "y", "2.000000") +
                     Line(6, "z", "3.000000") + Line(6, "size", "4.000000") + Line(6, "power", "1.500000") +
                     "          </BillBoard>\r\n          <BillBoard>\r\n"),
              std::string::npos)
        << b;
    std::string k = PropertiesOf(first, "SkyBox");
    // Sides never set are saved as "Not Loaded", in index order 0 to 5.
    EXPECT_NE(k.find(Line(5, "Side", "front.jpg") + Line(5, "Side", "Not Loaded") + Line(5, "Side", "Not Loaded") +
                     Line(5, "Side", "Not Loaded") + Line(5, "Side", "up.jpg") + Line(5, "Side", "Not Loaded")),
              std::string::npos)
        << k;
    EXPECT_NE(PropertiesOf(first, "Fade").find(Line(5, "R", "0.500000")), std::string::npos);

    // The loaded values themselves.
    auto* loadedPoint = dynamic_cast<TNode_PointLight*>(GetScene().SceneObjects()[2]);
    ASSERT_NE(loadedPoint, nullptr);
    EXPECT_FLOAT_EQ(loadedPoint->Radius, 7.5f);
    ASSERT_EQ(loadedPoint->modifiers.size(), 1u);
    EXPECT_FLOAT_EQ(dynamic_cast<TNode_GFX_PL_Flare*>(loadedPoint->modifiers[0])->Size, 4.5f);
    auto* loadedBoards = dynamic_cast<TNode_BillBoards*>(GetScene().SceneObjects()[6]);
    ASSERT_NE(loadedBoards, nullptr);
    ASSERT_EQ(loadedBoards->billboards.size(), 2u);
    EXPECT_FLOAT_EQ(loadedBoards->billboards[0].power, 1.5f);
    // Two boards give 12 vertices, six per board.
    EXPECT_EQ(GetBufferPool().VertexCount(loadedBoards->vertexBuffer), 12u);
}

TEST_F(LookNodesFileTest, ThreeSidesAreReadBackAndTheRestStayUnsetWithoutWarnings)
{
    // A 4 by 4 texture is written under Textures/SkyBox so that the name a.tga can be found.
    rendertest::WriteBytes(Data("Textures/SkyBox/a.tga"), rendertest::MakeTga(4, 4, rendertest::Solid(4, 4, 0xFF102030u), true));
    const std::string file = "<Scene><SceneObjects><Node><Type val=\"SkyBox\"/><Properties>"
                             "<Side val=\"a.tga\"/><Side val=\"Not Loaded\"/><Side val=\"a.tga\"/>"
                             "</Properties></Node></SceneObjects></Scene>";
    ASSERT_EQ(LoadText(file), 0);
    auto* sky = dynamic_cast<TNode_SkyBox*>(GetScene().SceneObjects().at(0));
    ASSERT_NE(sky, nullptr);
    EXPECT_STREQ(sky->sides[0].fileName, "a.tga");
    EXPECT_STREQ(sky->sides[2].fileName, "a.tga");
    EXPECT_GE(sky->sides[0].texture.index, 0);
    EXPECT_EQ(sky->sides[0].texture.index, sky->sides[2].texture.index); // shared
    // Side 1 is named "Not Loaded" in the file, and sides 3 to 5 are not named at all; all four
    // keep the placeholder and get no texture.
    for (int i : {1, 3, 4, 5}) {
        EXPECT_STREQ(sky->sides[i].fileName, "Not Loaded") << i;
        EXPECT_EQ(sky->sides[i].texture.index, -1) << i;
    }
    // The message is streamed only when the check fails, and at that point boxes is not empty.
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
}

TEST_F(LookNodesFileTest, LongSideNamesAreCutAndNamesLeavingDataAreNotLookedFor)
{
    const std::string longName(200, 'n');
    const std::string file = "<Scene><SceneObjects><Node><Type val=\"SkyBox\"/><Properties>"
                             "<Side val=\"" + longName + "\"/><Side val=\"../../secret.tga\"/>"
                             "<Side val=\"/etc/passwd\"/></Properties></Node>"
                             "<Node><Type val=\"BillBoards\"/><Properties><TexName val=\"..\\x.jpg\"/>"
                             "</Properties></Node></SceneObjects></Scene>";
    ASSERT_EQ(LoadText(file), 0);
    auto* sky = dynamic_cast<TNode_SkyBox*>(GetScene().SceneObjects().at(0));
    ASSERT_NE(sky, nullptr);
    // The 200-character name keeps only its first 119 characters.
    EXPECT_EQ(std::string(sky->sides[0].fileName), longName.substr(0, 119));
    for (int i : {1, 2})
        EXPECT_EQ(sky->sides[i].texture.index, -1) << i;
    // A name that would leave Data is kept as written, but no texture is loaded for it.
    EXPECT_STREQ(sky->sides[1].fileName, "../../secret.tga"); // kept as the file says
    auto* boards = dynamic_cast<TNode_BillBoards*>(GetScene().SceneObjects().at(1));
    ASSERT_NE(boards, nullptr);
    EXPECT_EQ(boards->texture.index, -1);
    // The backslash form gets the same treatment on billboards: the name is kept and the texture
    // stays at -1.
    EXPECT_STREQ(boards->TexName, "..\\x.jpg");
    // Only the cut name was looked for (and is missing); nothing outside Data was.
    for (const rendertest::RecordedBox& box : boxes)
        EXPECT_EQ(box.text.find(".."), std::string::npos) << box.text;
}

} // namespace
} // namespace nodedraw

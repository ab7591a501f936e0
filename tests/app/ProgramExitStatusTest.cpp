// Every command-line program's exit status, as a script sees it: 0 only for a run that did all
// it was asked, 1 with one line on stderr naming the file and the reason when something failed,
// 2 for a refused command line; --help is usage on stdout and 0 everywhere.
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

const std::string kBroken = "<Scene><SceneObjects><Node>";

struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    int status;
    // With status 1: the whole line on stderr. Otherwise a part of stdout (status 0) or stderr.
    std::string message;
    // Files that must exist afterwards, or (with a leading '!') must not.
    std::vector<std::string> files = {};
};

TEST(ProgramExitStatus, EveryOutcomeHasItsStatus)
{
    const bool devFull = std::filesystem::exists("/dev/full");
    const Case cases[] = {
        {"editor help", "voxra-editor", {"--help"}, 0, "usage: voxra-editor [options]\n"},
        {"animation-graph editor help", "voxra-animgraph", {"--help"}, 0, "usage: voxra-animgraph [options]\n"},
        {"saver help", "voxra-saver", {"--help"}, 0, "usage: voxra-saver [options]\n"},
        {"saver with a window id that is no number", "voxra-saver", {"-window-id", "x"}, 2,
         "voxra-saver: -window-id needs a window number, not \"x\"\n"},
        {"saver snapshot into no folder", "voxra-saver", {"/s", "--headless", "--snapshot", "none/s.png"}, 1,
         "voxra-saver: cannot write the snapshot none/s.png: No such file or directory\n"},
        {"animation-graph editor has no scenes", "voxra-animgraph", {"--scene", "good.xml"}, 2,
         "voxra-animgraph: unknown option --scene\n"},
        {"nor saves them", "voxra-animgraph", {"--save", "out.xml"}, 2, "voxra-animgraph: unknown option --save\n"},
        {"an unknown option", "voxra-editor", {"--bogus"}, 2, "voxra-editor: unknown option --bogus\n"},
        {"everything written", "voxra-editor",
         {"--headless", "--frames", "2", "--scene", "good.xml", "--save", "out.xml", "--snapshot", "out.png"}, 0, "",
         {"out.xml", "out.png"}},
        {"a missing scene", "voxra-editor", {"--headless", "--frames", "2", "--scene", "missing.xml"}, 1,
         "voxra-editor: cannot load the scene missing.xml: No such file or directory\n"},
        {"a folder as the scene", "voxra-editor", {"--headless", "--frames", "2", "--scene", "folder"}, 1,
         "voxra-editor: cannot load the scene folder: is a folder\n"},
        {"a malformed scene is not saved over", "voxra-editor",
         {"--headless", "--frames", "2", "--scene", "broken.xml", "--save", "broken.xml", "--snapshot", "out.png"}, 1,
         "voxra-editor: cannot load the scene broken.xml: not a valid XML file (Error reading Element value.)\n",
         {"!out.png"}},
        {"a malformed scene saves nothing elsewhere", "voxra-editor",
         {"--headless", "--frames", "2", "--scene", "broken.xml", "--save", "out.xml"}, 1,
         "voxra-editor: cannot load the scene broken.xml: not a valid XML file (Error reading Element value.)\n",
         {"!out.xml"}},
        {"a scene saved into no folder", "voxra-editor", {"--headless", "--frames", "2", "--save", "none/s.xml"}, 1,
         "voxra-editor: cannot save the scene none/s.xml: No such file or directory\n"},
        {"a scene saved over a folder", "voxra-editor", {"--headless", "--frames", "2", "--save", "folder"}, 1,
         "voxra-editor: cannot save the scene folder: is a folder\n"},
        {"a snapshot into no folder", "voxra-editor", {"--headless", "--frames", "2", "--snapshot", "none/s.png"}, 1,
         "voxra-editor: cannot write the snapshot none/s.png: No such file or directory\n"},
        {"the same in the animation-graph editor", "voxra-animgraph",
         {"--headless", "--frames", "2", "--snapshot", "none/s.png"}, 1,
         "voxra-animgraph: cannot write the snapshot none/s.png: No such file or directory\n"},
        // These pass the check at start and fail when written, at the end of the run.
        {"a scene saved to a full disk", "voxra-editor", {"--headless", "--frames", "2", "--save", "/dev/full"}, 1,
         "voxra-editor: cannot save the scene /dev/full: No space left on device\n"},
        {"a snapshot written to a full disk", "voxra-editor",
         {"--headless", "--frames", "2", "--snapshot", "/dev/full"}, 1,
         "voxra-editor: cannot write the snapshot /dev/full: No space left on device\n"},
        {"the same in the animation-graph editor", "voxra-animgraph",
         {"--headless", "--frames", "2", "--snapshot", "/dev/full"}, 1,
         "voxra-animgraph: cannot write the snapshot /dev/full: No space left on device\n"},
    };
    const std::string golden = ReadFile(testpaths::SourceDir() / "tests/scene/golden/basic.xml");
    ASSERT_FALSE(golden.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (" + c.program + ")");
        if (!devFull && std::find(c.args.begin(), c.args.end(), "/dev/full") != c.args.end())
            continue;
        TempDir dir;
        testsupport::WriteFile(dir / "good.xml", golden);
        testsupport::WriteFile(dir / "broken.xml", kBroken);
        std::filesystem::create_directory(dir / "folder");
        // The scene's model names "Sphere.EMD", and a new model shows the editor's placeholder
        // of that name: both present, so a good run has nothing to warn about.
        const std::filesystem::path sphere = testpaths::SourceDir() / "data/Editor/Meshes/Sphere.EMD";
        for (const char* folder : {"Data/Meshes", "Data/Editor/Meshes"}) {
            std::filesystem::create_directories(dir / folder);
            std::filesystem::copy_file(sphere, dir / folder / "Sphere.EMD");
        }
        // Its point light shows the lamp icon and its flare the particle texture. Where the
        // particle textures are not in the tree yet, another picture of ours stands in.
        std::filesystem::copy_file(testpaths::SourceDir() / "data/Editor/Meshes/Lamp.EMD",
                                   dir / "Data/Editor/Meshes/Lamp.EMD");
        std::filesystem::create_directories(dir / "Data/Textures");
        const std::filesystem::path particle = testpaths::SourceDir() / "data/Textures/particle.jpg";
        std::filesystem::copy_file(std::filesystem::exists(particle)
                                       ? particle
                                       : testpaths::SourceDir() / "data/Textures/SkyBox/day_up.jpg",
                                   dir / "Data/Textures/particle.jpg");
        testsupport::ChildProcess child;
        ASSERT_TRUE(child.Start(testpaths::BinDir() / c.program, c.args, dir.Path(), dir / "out.txt", {},
                                dir / "err.txt"));
        int status = child.Wait(std::chrono::seconds(120));
        EXPECT_EQ(status, c.status) << ReadFile(dir / "err.txt");
        if (status != c.status)
            continue;
        std::string out = ReadFile(dir / "out.txt"), err = ReadFile(dir / "err.txt");
        if (c.status == 0) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
            EXPECT_EQ(err, "");
        } else if (c.status == 1) {
            EXPECT_EQ(err, c.message);
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        }
        EXPECT_EQ(ReadFile(dir / "broken.xml"), kBroken);
        EXPECT_EQ(ReadFile(dir / "good.xml"), golden);
        for (const std::string& f : c.files) {
            bool absent = f[0] == '!';
            EXPECT_EQ(std::filesystem::exists(dir / f.substr(absent ? 1 : 0)), !absent) << f;
        }
    }
}

} // namespace

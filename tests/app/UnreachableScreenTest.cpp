// A program started where no display is reachable, without --headless: SDL would fall back to a
// driver that draws nowhere and the program would run unseen until killed. It must say so in
// one line and fail at once.
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using testsupport::ChildProcess;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

TEST(UnreachableScreen, EditorsRefuseToRunUnseen)
{
    for (const char* program : {"voxra-editor", "voxra-animgraph"}) {
        TempDir dir;
        ChildProcess child;
        // A display number nothing listens on, no Wayland socket, and no driver asked for.
        ASSERT_TRUE(child.Start(testpaths::BinDir() / program, {"--frames", "3"}, dir.Path(), dir / "output.txt",
                                {"DISPLAY=:9871", "WAYLAND_DISPLAY=voxra-no-such-display", "SDL_VIDEODRIVER="}));
        int status = child.Wait(std::chrono::seconds(60));
        std::string output = ReadFile(dir / "output.txt");
        EXPECT_EQ(status, 1) << program << "\n" << output;
        EXPECT_NE(output.find("no display could be opened"), std::string::npos) << output;
        EXPECT_NE(output.find("--headless"), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(dir / "Log.txt")) << program << " started running";
    }
}

} // namespace

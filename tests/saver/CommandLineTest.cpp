// The shell's command line: the control panel's forms and XScreenSaver's.
#include "saver/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using namespace voxra;

// The program name is dropped first, then the first switch decides the mode. Letter case does not
// matter, and a number may follow a space or a colon. No switch means configure. An unknown
// switch, and a lone slash, mean saver.
TEST(ParseCommandLine, ControlPanelForms)
{
    struct Case {
        const char* line;
        int32_t mode;
        uint64_t parent;
    } cases[] = {
        {"voxra.scr", kRunConfigure, 0},
        {"voxra.scr /s", kRunSaver, 0},
        {"voxra.scr /S", kRunSaver, 0},
        {"voxra.scr -x", kRunSaver, 0},
        {"voxra.scr /p 1234", kRunPreview, 1234},
        {"voxra.scr /P:1234", kRunPreview, 1234},
        {"voxra.scr /p", kRunPreview, 0},
        {"voxra.scr /c:5678", kRunConfigure, 5678},
        {"voxra.scr /c", kRunConfigure, 0},
        {"voxra.scr /a 42", kRunPassword, 42},
        {"voxra.scr /t", kRunTest, 0},
        {"voxra.scr /T 99", kRunTest, 0},
        // The program name is skipped first, so a dash or slash in it is no switch.
        {"\"C:\\my-dir\\voxra saver.scr\" /p 7", kRunPreview, 7},
        {"\"/opt/voxra-saver\"", kRunConfigure, 0},
        {"/usr/bin/voxra-saver /t", kRunTest, 0},
        // A number that does not fit 64 bits names no window.
        {"voxra.scr /p 99999999999999999999999", kRunPreview, 0},
        {"voxra.scr /", kRunSaver, 0},
    };
    for (const Case& c : cases) {
        SaverCommand got = ParseCommandLine(c.line);
        EXPECT_EQ(got.runMode, c.mode) << c.line;
        EXPECT_EQ(got.parentWindow, c.parent) << c.line;
        // None of these control panel forms sets the window of another program.
        EXPECT_EQ(got.foreignWindow, 0u) << c.line;
    }
}

// The -root switch takes its window from the environment value, either hex with 0x or decimal;
// junk gives 0. An explicit -window-id wins over the environment. A control panel switch ignores
// the environment. No arguments at all means configure.
TEST(ParseSaverArguments, XScreenSaverForms)
{
    struct Case {
        std::vector<std::string> args;
        const char* env;
        int32_t mode;
        uint64_t foreign;
    } cases[] = {
        {{"-root"}, nullptr, kRunSaver, 0},
        {{"-root"}, "0x2a", kRunSaver, 42},
        {{"-root"}, "77", kRunSaver, 77},
        {{"-root"}, "junk", kRunSaver, 0},
        {{"-window-id", "0x1c00007"}, nullptr, kRunSaver, 0x1c00007},
        {{"-window-id", "123"}, "456", kRunSaver, 123},
        {{"/p", "55"}, "456", kRunPreview, 0},
        {{"/t", "--frames", "3"}, nullptr, kRunTest, 0},
        {{}, nullptr, kRunConfigure, 0},
    };
    for (const Case& c : cases) {
        SaverCommand got;
        std::string error;
        ASSERT_TRUE(ParseSaverArguments(c.args, c.env, got, error)) << error;
        EXPECT_EQ(got.runMode, c.mode) << testing::PrintToString(c.args);
        EXPECT_EQ(got.foreignWindow, c.foreign) << testing::PrintToString(c.args);
    }
}

// Refused: a window value that is missing, not a number, zero or negative; a frame count of zero
// or missing; a snapshot with no file; and a max-fps that is negative or not a number.
TEST(ParseSaverArguments, RefusesBadValues)
{
    const std::vector<std::vector<std::string>> bad = {
        {"-window-id"}, {"-window-id", "abc"}, {"-window-id", "0"}, {"-window-id", "-5"},
        {"--frames", "0"}, {"--frames"}, {"--snapshot"}, {"--max-fps", "-1"}, {"--max-fps", "x"},
    };
    for (const auto& args : bad) {
        SaverCommand got;
        std::string error;
        EXPECT_FALSE(ParseSaverArguments(args, nullptr, got, error)) << testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
    SaverCommand got;
    std::string error;
    // Options combine with a mode switch, in any order after it.
    ASSERT_TRUE(ParseSaverArguments({"/s", "--headless", "--frames", "5", "--snapshot", "a.png"}, nullptr, got, error));
    EXPECT_EQ(got.runMode, kRunSaver);
    EXPECT_TRUE(got.headless);
    EXPECT_EQ(got.frames, 5);
    EXPECT_EQ(got.snapshot, "a.png");

    // XScreenSaver's settings description passes these beside -root.
    ASSERT_TRUE(ParseSaverArguments({"-root", "--max-fps", "30", "--no-clock", "--clock-24h", "--fps"}, "0x10", got,
                                    error));
    // The environment value 0x10 is 16.
    EXPECT_EQ(got.foreignWindow, 16u);
    EXPECT_EQ(got.maxFps, 30);
    // --no-clock stores 0; the switches that turn a setting on store 1.
    EXPECT_EQ(got.showTime, 0);
    EXPECT_EQ(got.clock24h, 1);
    EXPECT_EQ(got.showFps, 1);
    // The same command object is reused here. showTime going from 0 back to -1 shows that each
    // parse resets the fields, and -1 means not given.
    ASSERT_TRUE(ParseSaverArguments({"/s", "--max-fps", "0"}, nullptr, got, error));
    EXPECT_EQ(got.maxFps, 0);
    EXPECT_EQ(got.showTime, -1) << "not given: as stored";
    // The limit is 0 to 1000: 0 is accepted and 1001 refused.
    EXPECT_FALSE(ParseSaverArguments({"--max-fps", "1001"}, nullptr, got, error));
}

} // namespace

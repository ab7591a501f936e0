// The programs as a user starts them, headless: the files a run leaves in an empty folder, the
// snapshot of its last frame, and the command line.
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <stb_image.h>

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

// The exact video.ini a run writes into a folder that has none, compared byte for byte, key names
// and CRLF endings included.
const char* kVideoIni = "FullScreen=1\r\nWidth=800\r\nHeigth=600\r\nBitCount=32\r\nZBuffer_Depth=24\r\n"
                        "MultiSampleType=0\r\nBrightness=100\r\n";

// Checks what a finished editor run leaves: a log that starts with "Log started", holds the
// creation line and ends with the 14-byte "Log finished\r\n", an empty game.ini and the default
// video.ini. The size check comes first so substr cannot throw on a short log.
void ExpectEditorFiles(const std::filesystem::path& dir)
{
    std::string log = ReadFile(dir / "Log.txt");
    EXPECT_EQ(log.rfind("Log started\r\n", 0), 0u) << log;
    ASSERT_GE(log.size(), 14u);
    EXPECT_EQ(log.substr(log.size() - 14), "Log finished\r\n");
    EXPECT_NE(log.find("\xD1reate D3D complete\r\n"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(dir / "game.ini"));
    EXPECT_EQ(std::filesystem::file_size(dir / "game.ini"), 0u);
    EXPECT_EQ(ReadFile(dir / "video.ini"), kVideoIni);
}

TEST(EditorProgram, HeadlessRunInAnEmptyFolder)
{
    TempDir dir;
    int status = RunProgram(testpaths::BinDir() / "voxra-editor",
                            {"--headless", "--frames", "3", "--snapshot", "out.png"}, dir.Path(), dir / "output.txt");
    ASSERT_EQ(status, 0) << ReadFile(dir / "output.txt");
    ExpectEditorFiles(dir.Path());

    int w = 0, h = 0, n = 0;
    // Asking stbi_load for 3 channels gives 3 bytes per pixel whatever the PNG holds; n receives
    // the file's own channel count.
    unsigned char* pixels = stbi_load((dir / "out.png").c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    int wrong = 0;
    // A pixel counts as wrong if any of its three channels differs from the expected colour.
    for (int i = 0; i < w * h; ++i)
        if (pixels[i * 3] != 0x2B || pixels[i * 3 + 1] != 0x44 || pixels[i * 3 + 2] != 0x42)
            ++wrong;
    stbi_image_free(pixels);
    EXPECT_EQ(wrong, 0) << "every pixel holds the editor's clear colour";
}

TEST(EditorProgram, ExistingSettingsAreKeptAndSizeOverridesOnlyThisRun)
{
    TempDir dir;
    const char* windowedIni = "FullScreen=0\r\nWidth=1024\r\nHeigth=768\r\nBitCount=16\r\nZBuffer_Depth=16\r\n"
                              "MultiSampleType=0\r\nBrightness=100\r\n";
    // A video.ini already present must be left byte for byte, while --size 320x200 sets only this
    // run's snapshot size.
    testsupport::WriteFile(dir / "video.ini", windowedIni);
    int status = RunProgram(testpaths::BinDir() / "voxra-animgraph",
                            {"--headless", "--frames", "2", "--size", "320x200", "--snapshot", "s.png"}, dir.Path(),
                            dir / "output.txt");
    ASSERT_EQ(status, 0) << ReadFile(dir / "output.txt");
    EXPECT_EQ(ReadFile(dir / "video.ini"), windowedIni);
    int w = 0, h = 0, n = 0;
    ASSERT_TRUE(stbi_info((dir / "s.png").c_str(), &w, &h, &n));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
}

TEST(EditorProgram, LoadsAndSavesASceneNamedOnTheCommandLine)
{
    TempDir dir;
    std::string golden = ReadFile(testpaths::SourceDir() / "tests/scene/golden/basic.xml");
    ASSERT_FALSE(golden.empty());
    testsupport::WriteFile(dir / "in.xml", golden);
    int status = RunProgram(testpaths::BinDir() / "voxra-editor",
                            {"--headless", "--frames", "2", "--scene", "in.xml", "--save", "out.xml"}, dir.Path(),
                            dir / "output.txt");
    ASSERT_EQ(status, 0) << ReadFile(dir / "output.txt");
    // Loading the golden scene and saving it must reproduce the file byte for byte.
    EXPECT_EQ(ReadFile(dir / "out.xml"), golden);

}

TEST(EditorProgram, CommandLine)
{
    TempDir dir;
    EXPECT_EQ(RunProgram(testpaths::BinDir() / "voxra-editor", {"--help"}, dir.Path(), dir / "help.txt"), 0);
    std::string help = ReadFile(dir / "help.txt");
    for (const char* option : {"--headless", "--frames", "--snapshot", "--size", "--help"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // Each refused command line exits 2: a missing value, zero frames, a non-number, a size
    // without a height, a zero width and an unknown option.
    for (auto args : std::vector<std::vector<std::string>>{
             {"--frames"}, {"--frames", "0"}, {"--frames", "x"}, {"--size", "800"}, {"--size", "0x5"}, {"--bogus"}})
        EXPECT_EQ(RunProgram(testpaths::BinDir() / "voxra-editor", args, dir.Path(), dir / "err.txt"), 2)
            << args[0];
    // All the refused runs share this folder, so no Log.txt shows none of them got as far as
    // starting.
    EXPECT_FALSE(std::filesystem::exists(dir / "Log.txt")) << "a refused command line starts nothing";
}

} // namespace

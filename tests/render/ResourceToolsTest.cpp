// The resource generators as users run them: voxra-emd and voxra-fontgen give the stated exit
// status for every kind of argument, say why on stderr, and leave either complete files the
// engine reads or nothing at all (no half-written file, no temporary left behind).
#include "render/EmdFormat.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// This is a fixed system path. Cases that need it are reported as failures, not skipped, when the
// file is absent.
const fs::path kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct ToolRun {
    // The status stays -1 unless RunProgram returns one.
    int status = -1;
    std::string out, err;
};

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen). For example, it's becomes 'it'\''s', so the shell passes every argument as one
// unexpanded word.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The shell only routes the tool's stdout and stderr to files; `exec` makes the tool itself
// the child that is waited for, and killed if it hangs.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args, const fs::path& dir)
{
    std::string line = "exec " + Quote((testpaths::BinDir() / tool).string());
    for (const std::string& a : args)
        line += " " + Quote(a);
    // The relative redirections land in dir, which is also where the outputs are read back from
    // below.
    line += " >stdout.txt 2>stderr.txt";
    ToolRun r;
    r.status = testsupport::RunProgram("/bin/sh", {"-c", line}, dir, {}, std::chrono::seconds(60));
    r.out = ReadFile(dir / "stdout.txt");
    r.err = ReadFile(dir / "stderr.txt");
    // Removing the captured outputs means FilesIn afterwards sees only what the tool itself left.
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return r;
}

std::set<std::string> FilesIn(const fs::path& dir)
{
    std::set<std::string> names;
    // Names are relative to dir and the walk is recursive, so a file inside "folder" would show up
    // as "folder/name".
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(e.path(), dir).string());
    return names;
}

} // namespace

// Statuses are 0 for success, 2 for bad or missing arguments (including out-of-range, non-decimal,
// non-finite and incomplete numbers), and 1 when the output path cannot be written.
TEST(ResourceTools, EmdExitStatuses)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        // This is compared with the vertex count after WeldEmdObject, not with the raw count
        // stored in the file.
        size_t vertices = 0; // render vertices of the written mesh (status 0)
    } cases[] = {
        {{"--help"}, 0},
        {{}, 2},
        {{"quad"}, 2},
        {{"quad", "out.emd"}, 0, 4},
        {{"box", "out.emd", "--size", "2", "0.5", "1e3"}, 0, 24},
        {{"sphere", "out.emd"}, 0, 110},
        {{"sphere", "out.emd", "--segments", "2", "3", "--texture", "Sky.jpg"}, 0, 12},
        {{"sphere", "out.emd", "--segments", "1024", "62"}, 0, 64575},
        {{"cone", "out.emd"}, 2},
        {{"box", "out.emd", "--size", "-1", "1", "1"}, 2},
        {{"box", "out.emd", "--size", "0", "1", "1"}, 2},
        {{"box", "out.emd", "--size", "1", "1e30", "1"}, 2},
        {{"box", "out.emd", "--size", "nan", "1", "1"}, 2},
        {{"box", "out.emd", "--size", "inf", "1", "1"}, 2},
        {{"box", "out.emd", "--size", "0x10", "1", "1"}, 2},
        {{"box", "out.emd", "--size", "1", "2cm", "1"}, 2},
        {{"box", "out.emd", "--size", "1", "1"}, 2},
        {{"sphere", "out.emd", "--segments", "100000", "100000"}, 2},
        {{"sphere", "out.emd", "--segments", "-9", "10"}, 2},
        {{"sphere", "out.emd", "--segments", "1", "10"}, 2},
        {{"sphere", "out.emd", "--segments", "9", "2"}, 2},
        {{"sphere", "out.emd", "--segments", "9.5", "10"}, 2},
        {{"sphere", "out.emd", "--segments", "9", "99999999999999999999"}, 2},
        {{"sphere", "out.emd", "--segments", "1024", "1024"}, 2},
        {{"sphere", "out.emd", "--segments", "9"}, 2},
        {{"box", "out.emd", "--segments", "4", "4"}, 2},
        {{"quad", "out.emd", "--texture", std::string(128, 't')}, 2},
        {{"quad", "out.emd", "--fast"}, 2},
        {{"quad", "missing/out.emd"}, 1},
        {{"quad", "folder"}, 1},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += " " + a.substr(0, 20);
        SCOPED_TRACE(shown);
        TempDir dir;
        // A fresh directory per case holds a subfolder, used as an output name the tool must
        // refuse to write over.
        fs::create_directory(dir / "folder");
        ToolRun r = RunTool("voxra-emd", c.args, dir.Path());
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status != 0) {
            // rfind at position 0 is a starts-with test. Usage errors with fewer than two
            // arguments must print the usage line, and every other failure a "voxra-emd: "
            // message.
            EXPECT_EQ(r.err.rfind(c.status == 2 && c.args.size() < 2 ? "usage: voxra-emd" : "voxra-emd: ", 0), 0u) << r.err;
            // A failing run must leave only the prepared subfolder, with no partial output and no
            // temporary file.
            EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"folder"});
            continue;
        }
        if (c.args[0] == "--help") {
            EXPECT_EQ(r.out.rfind("usage: voxra-emd", 0), 0u);
            EXPECT_TRUE(r.err.empty());
            continue;
        }
        // What was written is what the engine loads.
        EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"folder", "out.emd"}));
        std::string bytes = ReadFile(dir / "out.emd");
        voxra::EmdFile file;
        std::string error;
        // The file has to pass both parsing and welding, with exactly one object, before its
        // vertex count is checked against the table.
        ASSERT_TRUE(voxra::ParseEmd(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), file, &error)) << error;
        ASSERT_EQ(file.objects.size(), 1u);
        voxra::WeldedObject welded;
        ASSERT_TRUE(voxra::WeldEmdObject(file.objects[0], welded, &error)) << error;
        EXPECT_EQ(welded.vertices.size(), c.vertices);
    }
}

TEST(ResourceTools, FontgenWritesBothFilesOrNeither)
{
    bool haveFont = fs::exists(kFont);
    struct Case {
        std::vector<std::string> args;
        int status;
        bool needsFont;
    } cases[] = {
        {{"--help"}, 0, false},
        {{}, 2, false},
        {{"font.ttf", "out.tga"}, 2, false},
        {{kFont.string(), "out.tga", "out.ini"}, 0, true},
        {{"missing.ttf", "out.tga", "out.ini"}, 1, false},
        {{"notes.txt", "out.tga", "out.ini"}, 1, false},
        {{"cut.ttf", "out.tga", "out.ini"}, 1, true},
        {{kFont.string(), "out.tga", "missing/out.ini"}, 1, true},
        {{kFont.string(), "missing/out.tga", "out.ini"}, 1, true},
        {{kFont.string(), "out.tga", "folder"}, 1, true},
        {{kFont.string(), "folder", "out.ini"}, 1, true},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += " " + a;
        SCOPED_TRACE(shown);
        if (c.needsFont && !haveFont) {
            ADD_FAILURE() << kFont << " is missing (package fonts-dejavu-core)";
            continue;
        }
        TempDir dir;
        fs::create_directory(dir / "folder");
        testsupport::WriteFile(dir / "notes.txt", "not a font\n");
        // The first 2000 bytes of the real font give a truncated font, which the "cut.ttf" case
        // expects to fail with status 1.
        if (haveFont)
            testsupport::WriteFile(dir / "cut.ttf", ReadFile(kFont).substr(0, 2000));
        // The snapshot already holds "folder", "notes.txt" and possibly "cut.ttf", so a failing
        // run is checked for having added nothing.
        std::set<std::string> before = FilesIn(dir.Path());
        ToolRun r = RunTool("voxra-fontgen", c.args, dir.Path());
        EXPECT_EQ(r.status, c.status) << r.err;
        // Only the "--help" case has exactly one argument; it expects usage on stdout and silence
        // on stderr.
        if (c.args.size() == 1) {
            EXPECT_EQ(r.out.rfind("usage: voxra-fontgen", 0), 0u);
            EXPECT_TRUE(r.err.empty());
        } else if (c.status != 0) {
            EXPECT_FALSE(r.err.empty());
            EXPECT_EQ(FilesIn(dir.Path()), before);
        } else {
            std::set<std::string> after = before;
            // A success adds exactly the two named outputs and nothing else.
            after.insert({"out.tga", "out.ini"});
            EXPECT_EQ(FilesIn(dir.Path()), after);
            // A 512 x 256 run-length TGA with alpha, and a width for each of the 128 cells.
            std::string tga = ReadFile(dir / "out.tga");
            ASSERT_GT(tga.size(), 18u);
            // Header byte 2 is the image type, and 10 is run-length true colour. Width and height
            // are little-endian pairs, so 512 is stored as bytes 0x00 and 0x02.
            EXPECT_EQ(tga[2], 10);
            EXPECT_EQ(uint8_t(tga[12]) | uint8_t(tga[13]) << 8, 512);
            EXPECT_EQ(uint8_t(tga[14]) | uint8_t(tga[15]) << 8, 256);
            EXPECT_EQ(tga[16], 32);
            std::string widths = ReadFile(dir / "out.ini");
            // The width file must begin with the entry for code 32 and contain 128
            // newline-terminated lines.
            EXPECT_EQ(widths.rfind("32=", 0), 0u);
            EXPECT_EQ(std::count(widths.begin(), widths.end(), '\n'), 128);
        }
    }
}

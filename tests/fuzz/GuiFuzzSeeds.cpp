// Writes seeds for the GUI fuzzer: the project's Skin.txt and FontWidth.ini and a windows and
// a rollouts file using every widget kind, each behind its selector byte.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace {

// The selector byte goes first because the GUI fuzzer chooses its reader from data[0] % 4.
// Selector 0 reads windows, 1 rollouts, 2 Skin.txt and 3 FontWidth.ini. The result is the stream
// state after writing, so a file that cannot be opened gives false.
bool Write(const std::string& path, char selector, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << selector << text;
    return bool(out);
}

// A missing or unreadable file gives an empty string, not an error, so that seed is still written
// and holds only its selector byte.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two windows: the first nests a Panel with its own begin…end child list, and the second is an
// empty begin end block.
const char kWindows[] =
    "Window IDW_Main 32 32 600 500 \"Main\" begin\n"
    "  Static S1 10 10 100 20 1 1 0 \"Label\"\n"
    "  Static S2 10 40 64 64 0 0 1 \"pic.tga\" \"\"\n"
    "  Button B0 10 110 90 24 1 0 \"Push\"\n"
    "  Button B1 110 110 32 32 0 1 \"img.tga\" \"\"\n"
    "  Button B2 150 110 90 24 0 2 \"Check\"\n"
    "  WinButton WB 10 0 90 24 \"Ok\"\n"
    "  Slider SL 10 150 200 20 \"\"\n"
    "  ScrollBar SB 220 150 16 200 1 \"\"\n"
    "  ListBox LB 10 180 200 100 \"\"\n"
    "  ComboBox CB 10 290 200 24 \"\"\n"
    "  EditBox EB 10 320 200 24 \"12.5\"\n"
    "  TabControl TC 250 10 300 200 \"\"\n"
    "  Panel P 250 220 300 200 \"\" begin Button PB 5 5 50 20 1 0 \"In\" end\n"
    "end\n"
    "Window IDW_Two 0 0 100 100 \"\" begin end\n";

// A collector holding two rollouts, each with one child widget.
const char kRollouts[] = "RolloutCollector RC 0 0 250 600 \"\" begin\n"
                         "  Rollout R1 0 0 240 120 \"Light\" begin Slider S 10 10 200 20 \"\" end\n"
                         "  Rollout R2 0 0 240 80 \"Colour\" begin EditBox E 10 10 100 24 \"\" end\n"
                         "end\n";

} // namespace

int main(int argc, char** argv)
{
    // Both the output folder and the folder holding Skin.txt and FontWidth.ini are required.
    if (argc != 3) {
        std::fputs("usage: gui_fuzz_seeds OUT_DIR DATA_GUI_DIR\n", stderr);
        return 2;
    }
    std::string out = argv[1], data = argv[2];
    ::mkdir(out.c_str(), 0777);
    // The mkdir result above is ignored, so an existing folder is fine. A folder that could not be
    // made shows up here as a failed write, and the chain stops at the first failure.
    bool ok = Write(out + "/windows", 0, kWindows) && Write(out + "/rollouts", 1, kRollouts) &&
              Write(out + "/skin", 2, Read(data + "/Skin.txt")) &&
              Write(out + "/widths", 3, Read(data + "/FontWidth.ini"));
    return ok ? 0 : 1;
}

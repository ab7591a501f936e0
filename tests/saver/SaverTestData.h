// A copy of voxra-saver carrying a small test Data tree (configuration files, an empty scene,
// the preview picture and the engine's shaders), packed and embedded with voxra-pack the way a
// release is, made once per test program.
#pragma once
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sampletest {

// The preview picture's one colour.
constexpr uint8_t kPreviewR = 0x20, kPreviewG = 0xC0, kPreviewB = 0x40;

// Builds an uncompressed 24-bit BMP file in memory: a 54-byte header (the 14-byte file header plus
// the 40-byte info header), then the pixel rows. Every byte starts at zero, so every header field
// not written below stays 0, compression included.
inline std::string SolidBmp(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    // Each BMP row is padded to a multiple of 4 bytes. For the 64-pixel preview that is 192 bytes
    // with no padding; a width of 5 gives 15 bytes, rounded up to 16.
    int rowSize = (width * 3 + 3) / 4 * 4;
    std::string bytes(size_t(54 + rowSize * height), '\0');
    // Writes v little-endian, lowest byte first, as BMP header fields are stored.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The total file size, header included.
    put32(2, uint32_t(bytes.size()));
    // Where the pixel data starts, right after both headers.
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    bytes[26] = 1;
    // One plane and 24 bits per pixel.
    bytes[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels are stored blue, green, red. Since every pixel has the same colour, the
            // bottom-up row order of a positive height does not matter.
            size_t at = size_t(54 + y * rowSize + x * 3);
            bytes[at] = char(b);
            bytes[at + 1] = char(g);
            bytes[at + 2] = char(r);
        }
    return bytes;
}

// CRLF lines under a lower-case [settings] header. Every flag is written as "true" because that is
// the only word the settings reader turns a flag on with.
constexpr const char* kSettingsText =
    "; the test saver's defaults\r\n"
    "[settings]\r\n"
    "ShowFPS=true\r\n"
    "ExitOnMouseMove=true\r\n"
    "Music=true\r\n"
    "SFX=true\r\n"
    "UseDktpSet=true\r\n"
    "DigClock_24H=true\r\n"
    "GammControl=100\r\n"
    "Reg_Path=Software\\Voxra\\Test Saver\r\n"
    "main_web_site_url=https://voxra.example.org/download?from=saver&x=1\r\n";

// Builds the packed saver on the first call and returns the same path after that. If either
// voxra-pack run fails it returns an empty path and leaves exe unset.
inline std::filesystem::path PackedSaver()
{
    // Static, so the folder and the packed binary last until the test program exits and every test
    // can share them.
    static testsupport::TempDir dir;
    static std::filesystem::path exe;
    if (!exe.empty())
        return exe;
    namespace fs = std::filesystem;
    fs::path data = dir / "Data";
    fs::create_directories(data / "cfg");
    fs::create_directories(data / "Bitmap");
    // The real shaders from the source tree, so the packed saver has the engine's shaders to load.
    fs::copy(testpaths::SourceDir() / "data" / "Shaders", data / "Shaders", fs::copy_options::recursive);
    testsupport::WriteFile(data / "cfg" / "settings.txt", kSettingsText);
    testsupport::WriteFile(data / "cfg" / "Text.txt", "[DIALOG]\r\nOptionsCaption=Test Saver Options\r\nOk=OK\r\n");
    testsupport::WriteFile(data / "Bitmap" / "Preview.bmp", SolidBmp(64, 48, kPreviewR, kPreviewG, kPreviewB));
    testsupport::WriteFile(data / "Scene.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Scene>\r\n<NumofNodes val=\"0\"></NumofNodes>\r\n"
                           "<SceneObjects></SceneObjects>\r\n<SceneControllers></SceneControllers>\r\n</Scene>\r\n");
    // Both runs use the temporary folder as their working directory, so "Data" is archived by that
    // relative name. "embed" takes the built saver and the archive and writes the combined copy
    // into the temporary folder.
    fs::path pack = testpaths::BinDir() / "voxra-pack";
    if (testsupport::RunProgram(pack, {"create", (dir / "media.rar").string(), "Data"}, dir.Path()) != 0 ||
        testsupport::RunProgram(pack, {"embed", (testpaths::BinDir() / "voxra-saver").string(),
                                       (dir / "media.rar").string(), (dir / "voxra-saver").string()},
                                dir.Path()) != 0)
        return {};
    // Set only after both steps succeed.
    exe = dir / "voxra-saver";
    return exe;
}

} // namespace sampletest

// Option parsing and the snapshot writer.
#include "app/ProgramOptions.h"
#include "render/RenderDevice.h"

#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace voxra {

ProgramOptions& GetProgramOptions()
{
    static ProgramOptions options;
    return options;
}

namespace {

bool ParseInt(const char* text, int& out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < 0 || v > 1000000000)
        return false;
    out = int(v);
    return true;
}

} // namespace

bool ParseProgramOptions(int argc, char** argv, ProgramOptions& o, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            const char* v = value("--frames");
            if (!v)
                return false;
            if (!ParseInt(v, o.frames) || o.frames == 0) {
                error = "--frames needs a positive number";
                return false;
            }
        } else if (a == "--snapshot") {
            const char* v = value("--snapshot");
            if (!v)
                return false;
            o.snapshot = v;
        } else if (a == "--size") {
            const char* v = value("--size");
            if (!v)
                return false;
            const char* x = std::strchr(v, 'x');
            std::string w(v, x ? size_t(x - v) : std::strlen(v));
            if (!x || !ParseInt(w.c_str(), o.width) || !ParseInt(x + 1, o.height) || o.width < 1 || o.height < 1 ||
                o.width > 16384 || o.height > 16384) {
                error = "--size needs WIDTHxHEIGHT, e.g. 1024x768";
                return false;
            }
        } else if (a == "--scene") {
            const char* v = value("--scene");
            if (!v)
                return false;
            o.scene = v;
        } else if (a == "--save") {
            const char* v = value("--save");
            if (!v)
                return false;
            o.save = v;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

std::string ProgramUsage(const char* programName)
{
    std::string usage = std::string("usage: ") + programName + " [options]\n";
    usage += "  --headless          run without a window, rendering offscreen (EGL)\n"
             "  --frames N          quit cleanly after N frames, as if the window were closed\n"
             "  --snapshot FILE     write the last presented frame as PNG when quitting\n"
             "  --size WxH          back-buffer (and window) size for this run\n"
             "  --scene FILE        load this scene file at start (scene editor)\n"
             "  --save FILE         save the scene to this file when quitting (scene editor)\n"
             "  --help              show this text\n";
    return usage;
}

bool WriteSnapshot(const std::string& path)
{
    platform::GfxDevice* device = GetRenderDevice().Device();
    if (!device)
        return false;
    std::vector<uint32_t> argb;
    uint32_t w = 0, h = 0;
    if (platform::Failed(device->ReadPresentedFrame(argb, w, h)) || w == 0 || h == 0)
        return false;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < argb.size(); ++i) {
        rgb[i * 3 + 0] = uint8_t(argb[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(argb[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(argb[i]);
    }
    return stbi_write_png(path.c_str(), int(w), int(h), 3, rgb.data(), int(w) * 3) != 0;
}

} // namespace voxra

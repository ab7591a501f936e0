// Option parsing and the snapshot writer.
#include "app/ProgramOptions.h"
#include "render/RenderDevice.h"

#include <stb_image_write.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace voxra {

// A value outside the three kinds gets the plain name "voxra".
const char* ProgramName(ProgramKind program)
{
    switch (program) {
    case ProgramKind::SceneEditor: return "voxra-editor";
    case ProgramKind::AnimGraphEditor: return "voxra-animgraph";
    case ProgramKind::Saver: return "voxra-saver";
    }
    return "voxra";
}

// A function-local static: made on the first call and shared by every caller.
ProgramOptions& GetProgramOptions()
{
    static ProgramOptions options;
    return options;
}

namespace {

// Accepts only whole decimal numbers from 0 to 1000000000: an empty string, "12x" or "-3" fails.
// strtol still accepts leading spaces and a plus sign.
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

bool ParseProgramOptions(int argc, char** argv, ProgramKind program, ProgramOptions& o, std::string& error)
{
    o.program = program;
    // Every program takes --help, and the saver takes nothing else. Only the scene editor takes
    // --scene and --save. A repeated option overwrites the earlier value.
    const bool runs = program != ProgramKind::Saver;
    const bool scenes = program == ProgramKind::SceneEditor;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Returns the next argument and steps i past it, so a value is never read as an option. At
        // the end of argv it sets the error and returns null.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (runs && a == "--headless") {
            o.headless = true;
        } else if (runs && a == "--frames") {
            const char* v = value("--frames");
            if (!v)
                return false;
            // --frames 0 is rejected because 0 means no limit.
            if (!ParseInt(v, o.frames) || o.frames == 0) {
                error = "--frames needs a positive number";
                return false;
            }
        } else if (runs && a == "--stats") {
            o.stats = true;
        } else if (runs && a == "--snapshot") {
            const char* v = value("--snapshot");
            if (!v)
                return false;
            o.snapshot = v;
        } else if (runs && a == "--size") {
            const char* v = value("--size");
            if (!v)
                return false;
            // "1024x768" splits at the first x into "1024" and "768". "1024", "x768", "0x768" and
            // sizes above 16384 fail.
            const char* x = std::strchr(v, 'x');
            std::string w(v, x ? size_t(x - v) : std::strlen(v));
            if (!x || !ParseInt(w.c_str(), o.width) || !ParseInt(x + 1, o.height) || o.width < 1 || o.height < 1 ||
                o.width > 16384 || o.height > 16384) {
                error = "--size needs WIDTHxHEIGHT, e.g. 1024x768";
                return false;
            }
        } else if (scenes && a == "--scene") {
            const char* v = value("--scene");
            if (!v)
                return false;
            o.scene = v;
        } else if (scenes && a == "--save") {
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

std::string ProgramUsage(ProgramKind program)
{
    std::string usage = std::string("usage: ") + ProgramName(program) + " [options]\n";
    if (program == ProgramKind::Saver) {
        // The shell parses its own command line (saver/CommandLine); this is only its pointer.
        return usage + "The screensaver takes its own options: voxra-saver --help\n";
    }
    usage += "  --headless          run without a window, rendering offscreen (EGL)\n"
             "  --frames N          quit cleanly after N frames, as if the window were closed\n"
             "  --snapshot FILE     write the last presented frame as PNG when quitting\n"
             "  --size WxH          back-buffer (and window) size for this run\n"
             "  --stats             print the median and 95th-percentile frame times when quitting\n";
    if (program == ProgramKind::SceneEditor) {
        usage += "  --scene FILE        load this scene file at start\n"
                 "  --save FILE         save the scene to this file when quitting\n";
    }
    return usage + "  --help              show this text\n";
}

namespace {

// Truncates or creates the file, retries writes interrupted by a signal and carries on after short
// writes. A write of zero bytes is reported as EIO, and close's result is checked because it can
// report a failed write.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = path + ": " + std::strerror(n < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool WriteSnapshot(const std::string& path, std::string& error)
{
    // Fails with "no frame was drawn" when there is no device, the read fails or the frame has no
    // size.
    platform::GfxDevice* device = GetRenderDevice().Device();
    std::vector<uint32_t> argb;
    uint32_t w = 0, h = 0;
    if (!device || platform::Failed(device->ReadPresentedFrame(argb, w, h)) || w == 0 || h == 0) {
        error = path + ": no frame was drawn";
        return false;
    }
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    // Alpha is dropped: 0xFF336699 becomes the bytes 0x33, 0x66, 0x99.
    for (size_t i = 0; i < argb.size(); ++i) {
        rgb[i * 3 + 0] = uint8_t(argb[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(argb[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(argb[i]);
    }
    // Encoded in memory and written here, so a failure can say why.
    std::vector<uint8_t> png;
    // stb hands over the encoded bytes in pieces, and they are appended to png in order.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    // Three channels, with rows w*3 bytes apart and no padding.
    if (!stbi_write_png_to_func(append, &png, int(w), int(h), 3, rgb.data(), int(w) * 3)) {
        error = path + ": the frame could not be encoded";
        return false;
    }
    return WriteWholeFile(path, png, error);
}

// Checks without creating anything. An existing path must not be a folder and must be writable; a
// missing one needs a writable, searchable folder.
bool CanCreateFile(const std::string& path, std::string& error)
{
    auto fail = [&](const char* reason) {
        error = path + ": " + reason;
        return false;
    };
    if (path.empty())
        return fail("no file named");
    struct stat s {};
    if (::stat(path.c_str(), &s) == 0) {
        if (S_ISDIR(s.st_mode))
            return fail("is a folder");
        // access sets errno when it fails, so the reason given is its error.
        return ::access(path.c_str(), W_OK) == 0 || fail(std::strerror(errno));
    }
    // Any stat error other than a missing file, such as a denied search, is reported as it is.
    if (errno != ENOENT)
        return fail(std::strerror(errno));
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as "out.png" has no parent, so the current folder is checked.
    const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
    if (::stat(folder.c_str(), &s) != 0)
        return fail(std::strerror(errno));
    if (!S_ISDIR(s.st_mode))
        return fail(std::strerror(ENOTDIR));
    return ::access(folder.c_str(), W_OK | X_OK) == 0 || fail(std::strerror(errno));
}

} // namespace voxra

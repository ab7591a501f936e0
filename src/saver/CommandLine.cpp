// Command-line parsing for the shell.
#include "saver/CommandLine.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace voxra {

namespace {

// Window handles are decimal. A number too long for 64 bits names no window.
uint64_t ReadHandle(const char* p)
{
    // Anything before the first digit is skipped, so ":1234", " 1234" and "1234" read alike. With
    // no digits the result is 0, which means no window.
    while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    uint64_t v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        uint64_t d = uint64_t(*p - '0');
        // The check runs before multiplying so that v * 10 + d cannot wrap. A number too long for
        // 64 bits returns 0 instead of a wrong handle.
        if (v > (UINT64_MAX - d) / 10)
            return 0;
        v = v * 10 + d;
    }
    return v;
}

bool ParseCount(const std::string& text, int& out)
{
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // Only a whole decimal from 1 to 1000000000 with nothing after it passes. Empty text, "12x",
    // "0", "-3" and values strtol reports out of range fail and leave `out` as it was.
    if (text.empty() || *end || errno || v < 1 || v > 1000000000)
        return false;
    out = int(v);
    return true;
}

} // namespace

SaverCommand ParseCommandLine(const char* line)
{
    SaverCommand c;
    if (!line)
        return c;
    const char* p = line;
    // This skips the program name. A quoted name ends at its closing quote, and an unclosed quote
    // swallows the whole line, leaving configure mode. An unquoted name ends at the first space.
    if (*p == '"') {
        const char* close = std::strchr(p + 1, '"');
        p = close ? close + 1 : p + std::strlen(p);
    } else {
        while (*p && *p != ' ')
            ++p;
    }
    // The first '/' or '-' after the name starts the switch. A line with neither keeps the
    // defaults: configure mode and no parent.
    const char* sw = std::strpbrk(p, "/-");
    if (!sw)
        return c;
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(sw[1])));
    // A switch at the very end of the line makes sw[1] the terminator, so `rest` must not step
    // past it. That letter is 0 and falls to the default, so a lone "/" runs the saver. Otherwise
    // "/p:42" and "/P 42" both give parent 42.
    const char* rest = sw[1] ? sw + 2 : sw + 1;
    switch (letter) {
    case 'a': c.runMode = kRunPassword; c.parentWindow = ReadHandle(rest); break;
    case 'c': c.runMode = kRunConfigure; c.parentWindow = ReadHandle(rest); break;
    case 'p': c.runMode = kRunPreview; c.parentWindow = ReadHandle(rest); break;
    case 't': c.runMode = kRunTest; break;
    default: c.runMode = kRunSaver; break;
    }
    return c;
}

bool ParseWindowId(const char* text, uint64_t& id)
{
    id = 0;
    // A sign or leading space is refused here because strtoull would accept it, and "-1" would
    // wrap to a huge id.
    if (!text || !*text || *text == '-' || *text == '+' || std::isspace(static_cast<unsigned char>(*text)))
        return false;
    char* end = nullptr;
    errno = 0;
    bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned long long v = std::strtoull(hex ? text + 2 : text, &end, hex ? 16 : 10);
    // end == start catches a bare "0x" with no digits. Zero is refused because 0 stands for no
    // foreign window.
    if (errno || *end || end == (hex ? text + 2 : text) || v == 0)
        return false;
    id = v;
    return true;
}

bool ParseSaverArguments(const std::vector<std::string>& args, const char* xscreensaverWindow, SaverCommand& c,
                         std::string& error)
{
    // The command is reset on every call. A refused option returns with the fields parsed so far
    // already set.
    c = SaverCommand{};
    std::string line = "voxra-saver";
    bool root = false;
    uint64_t windowId = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            // The lambda moves i past the value it takes, so the value is never read again as an
            // option.
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            c.help = true;
        } else if (a == "--headless") {
            c.headless = true;
        } else if (a == "--frames") {
            const std::string* v = value("--frames");
            if (!v)
                return false;
            if (!ParseCount(*v, c.frames)) {
                error = "--frames needs a positive number";
                return false;
            }
        } else if (a == "--snapshot") {
            const std::string* v = value("--snapshot");
            if (!v)
                return false;
            c.snapshot = *v;
        } else if (a == "--max-fps") {
            const std::string* v = value("--max-fps");
            if (!v)
                return false;
            // "0" is handled apart because ParseCount refuses zero, and here zero means no cap.
            if (*v == "0")
                c.maxFps = 0;
            else if (!ParseCount(*v, c.maxFps) || c.maxFps > 1000) {
                error = "--max-fps needs a number from 0 to 1000";
                return false;
            }
        } else if (a == "--clock" || a == "--no-clock") {
            c.showTime = a == "--clock";
        } else if (a == "--clock-24h" || a == "--clock-12h") {
            c.clock24h = a == "--clock-24h";
        } else if (a == "--fps" || a == "--no-fps") {
            c.showFps = a == "--fps";
        } else if (a == "-root" || a == "--root") {
            root = true;
        } else if (a == "-window-id" || a == "--window-id") {
            const std::string* v = value("-window-id");
            if (!v)
                return false;
            if (!ParseWindowId(v->c_str(), windowId)) {
                error = "-window-id needs a window number, not \"" + *v + "\"";
                return false;
            }
        } else {
            // Unrecognised arguments are joined into a control-panel-style line after a program
            // name. For example, {"/p", "42"} becomes "voxra-saver /p 42", which gives preview
            // mode with parent 42.
            line += ' ';
            line += a;
        }
    }
    // The XScreenSaver forms override any control-panel switch, and parentWindow stays 0.
    if (windowId || root) {
        c.runMode = kRunSaver;
        // XScreenSaver names the window it made for us; without it -root means our own
        // full-screen windows.
        uint64_t env = 0;
        // An explicit -window-id wins over the variable. An unreadable variable is ignored, which
        // leaves foreignWindow 0 and means our own full-screen windows.
        if (!windowId && xscreensaverWindow && ParseWindowId(xscreensaverWindow, env))
            windowId = env;
        c.foreignWindow = windowId;
        return true;
    }
    // Only the mode and parent are taken from this parse, so the run-time options set above are
    // kept.
    SaverCommand parsed = ParseCommandLine(line.c_str());
    c.runMode = parsed.runMode;
    c.parentWindow = parsed.parentWindow;
    return true;
}

std::string SaverUsage()
{
    return "usage: voxra-saver [options]\n"
           "  /s                  run the screensaver full screen on every monitor\n"
           "  /t                  test: run in a window, the space bar ends it\n"
           "  /c                  show the configuration dialog (also with no switch)\n"
           "  /p WINDOW           show the preview picture in the X window WINDOW\n"
           "  /a                  change the password (there is none here)\n"
           "  -root               XScreenSaver: full screen, or in $XSCREENSAVER_WINDOW\n"
           "  -window-id ID       XScreenSaver: draw the scene into the window ID\n"
           "  --max-fps N         draw at most N frames a second (0: no cap)\n"
           "  --clock, --no-clock, --clock-24h, --clock-12h, --fps, --no-fps\n"
           "                      the overlays for this run, over the stored settings\n"
           "  --headless          run without a window, rendering offscreen (EGL)\n"
           "  --frames N          quit cleanly after N frames\n"
           "  --snapshot FILE     write the last presented frame as PNG when quitting\n"
           "  --help              show this text\n";
}

} // namespace voxra

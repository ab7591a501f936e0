// The shell's command line: the Display control panel's forms (/s, /p N, /c, /a, /t, with "-"
// for "/" and ":" or spaces before a window number) and XScreenSaver's (-root, -window-id ID,
// XSCREENSAVER_WINDOW), so one binary serves both.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

enum SaverRunMode : int32_t {
    kRunConfigure = 0,
    kRunPreview = 1,
    kRunSaver = 2,
    kRunTest = 3,
    kRunPassword = 4,
};

struct SaverCommand {
    int32_t runMode = kRunConfigure;
    uint64_t parentWindow = 0; // the number after /p, /c or /a; 0 = none
    // XScreenSaver hands us a window to draw the scene into (-window-id, or -root with
    // XSCREENSAVER_WINDOW); 0 = make our own windows.
    uint64_t foreignWindow = 0;
    // Run-time options for tests and benchmarks, as the editors take them.
    bool help = false;
    bool headless = false;
    int frames = 0;
    std::string snapshot;
    // XScreenSaver's settings for this run, over the stored ones; -1 = as stored.
    int maxFps = -1;
    int showTime = -1;
    int clock24h = -1;
    int showFps = -1;
};

// One command line as a single text, program name first (a quoted name may hold spaces).
SaverCommand ParseCommandLine(const char* line);

// The program's arguments (without argv[0]) and the XSCREENSAVER_WINDOW variable (null when
// unset). False, with one line in `error`, for a refused option or a window id that is no number.
bool ParseSaverArguments(const std::vector<std::string>& args, const char* xscreensaverWindow, SaverCommand& command,
                         std::string& error);

// A window id as XScreenSaver writes it: decimal or "0x" hex. False for anything else or zero.
bool ParseWindowId(const char* text, uint64_t& id);

std::string SaverUsage();

} // namespace voxra

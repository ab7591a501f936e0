// Command-line options of the three programs, for users and for tests.
#pragma once
#include <string>

namespace voxra {

// The programs built from the one entry point; each accepts only the options that mean
// something to it.
enum class ProgramKind { SceneEditor, AnimGraphEditor, Saver };

// "voxra-editor", "voxra-animgraph" or "voxra-saver": the name every message starts with.
const char* ProgramName(ProgramKind program);

struct ProgramOptions {
    ProgramKind program = ProgramKind::SceneEditor;
    bool headless = false;      // no window: an offscreen EGL device
    int frames = 0;             // > 0: close as if by the user after this many frames
    std::string snapshot;       // PNG of the last presented frame, written at exit
    int width = 0, height = 0;  // back-buffer size for this run (0 = from the settings)
    std::string scene;          // scene file to load at start (editor)
    std::string save;           // where to save the scene at exit (editor)
    bool stats = false;         // print the median and 95th-percentile frame times at exit
    bool help = false;
};

// False with a message in `error` for an unknown option or a bad value. The scene editor alone
// takes --scene and --save; the screensaver reads its own command line (saver/CommandLine).
bool ParseProgramOptions(int argc, char** argv, ProgramKind program, ProgramOptions& options, std::string& error);
std::string ProgramUsage(ProgramKind program);

// The options of this run (set once by the entry point).
ProgramOptions& GetProgramOptions();

// Writes the device's last presented frame as PNG. False, with `error` as "<path>: <reason>",
// when no frame was presented or the file cannot be written.
bool WriteSnapshot(const std::string& path, std::string& error);

// Whether a file can be made at `path` now (its folder exists and may be written, and the path is
// not a folder), so a run does not find out only at its end. False with "<path>: <reason>".
bool CanCreateFile(const std::string& path, std::string& error);

} // namespace voxra

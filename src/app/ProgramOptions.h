// Command-line options every program understands, for users and for tests.
#pragma once
#include <string>

namespace voxra {

struct ProgramOptions {
    bool headless = false;      // no window: an offscreen EGL device
    int frames = 0;             // > 0: close as if by the user after this many frames
    std::string snapshot;       // PNG of the last presented frame, written at exit
    int width = 0, height = 0;  // back-buffer size for this run (0 = from the settings)
    std::string scene;          // scene file to load at start (editor)
    std::string save;           // where to save the scene at exit (editor)
    bool help = false;
};

// False with a message in `error` for an unknown option or a bad value.
bool ParseProgramOptions(int argc, char** argv, ProgramOptions& options, std::string& error);
std::string ProgramUsage(const char* programName);

// The options of this run (set once by the entry point).
ProgramOptions& GetProgramOptions();

// Writes the device's last presented frame as PNG. False when there is no device or the file
// cannot be written.
bool WriteSnapshot(const std::string& path);

} // namespace voxra

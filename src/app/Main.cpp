// Entry point of all three programs; the build chooses which application runs through `mode`.
#include "animgraph_editor/CAnimGraphEditor.h"
#include "app/ProgramOptions.h"
#include "app/Random.h"
#include "editor/C_App.h"
#include "platform/Window.h"

#include <cstdio>
#include <ctime>
#include <memory>

namespace {
// Fixed at compile time from VOXRA_MODE: 0 builds the scene editor, 1 the animation-graph editor
// and 2 the screensaver, which only prints that it is not built.
constexpr int mode = VOXRA_MODE;
}

int main(int argc, char** argv)
{
    using namespace voxra;
    ProgramOptions& options = GetProgramOptions();
    std::string error;
    // Bad options print the error and the usage on stderr and exit with 2, before any display
    // opens.
    if (!ParseProgramOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s: %s\n%s", argv[0], error.c_str(), ProgramUsage(argv[0]).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(ProgramUsage(argv[0]).c_str(), stdout);
        return 0;
    }
    if (!platform::InitDisplay(options.headless ? platform::DisplayBackend::Headless : platform::DisplayBackend::Sdl)) {
        std::fprintf(stderr, "%s: no display could be opened; use --headless to run offscreen\n", argv[0]);
        return 1;
    }

    // Seeded from the wall clock, so each run draws different random numbers.
    voxra::srand(static_cast<uint32_t>(std::time(nullptr)));
    // if constexpr compiles only the chosen mode's branch.
    if constexpr (mode == 0 || mode == 1) {
        std::unique_ptr<ICore> app;
        if constexpr (mode == 0)
            app = std::make_unique<C_App>();
        else
            app = std::make_unique<CAnimGraphEditor>();
        if (app->CreateMainWindow(nullptr))
            app->Run();
    } else if constexpr (mode == 2) {
        std::fprintf(stderr, "%s: the screensaver shell is not part of this build yet\n", argv[0]);
    }
    // The display is shut down in every mode once the application returns.
    platform::ShutdownDisplay();
    return 0;
}

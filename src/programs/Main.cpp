// Entry point of all three programs; the build chooses which application runs through `mode`.
#include "app/ProgramOptions.h"
#include "core/Random.h"
#include "nodes/NodeTypes.h"
#include "platform/Window.h"
// Each program links only its own application.
#if VOXRA_MODE == 0
#include "editor/C_App.h"
#elif VOXRA_MODE == 1
#include "animgraph_editor/CAnimGraphEditor.h"
#endif

#include <cstdio>
#include <ctime>
#include <memory>

namespace {
constexpr int mode = VOXRA_MODE;
}

int main(int argc, char** argv)
{
    using namespace voxra;
    ProgramOptions& options = GetProgramOptions();
    std::string error;
    if (!ParseProgramOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s: %s\n%s", argv[0], error.c_str(), ProgramUsage(argv[0]).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(ProgramUsage(argv[0]).c_str(), stdout);
        return 0;
    }
    if (!platform::InitDisplay(options.headless ? platform::DisplayBackend::Headless : platform::DisplayBackend::Sdl)) {
        std::fprintf(stderr, "%s: no display could be opened: %s; use --headless to run offscreen\n", argv[0],
                     platform::DisplayError().c_str());
        return 1;
    }

    voxra::srand(static_cast<uint32_t>(std::time(nullptr)));
    RegisterBuiltinNodeTypes();
    static_assert(mode >= 0 && mode <= 2, "mode: 0 scene editor, 1 animation-graph editor, 2 screensaver");
#if VOXRA_MODE == 0 || VOXRA_MODE == 1
#if VOXRA_MODE == 0
    auto app = std::make_unique<C_App>();
#else
    auto app = std::make_unique<CAnimGraphEditor>();
#endif
    if (app->CreateMainWindow(nullptr))
        app->Run();
#else
    std::fprintf(stderr, "%s: the screensaver shell is not part of this build yet\n", argv[0]);
#endif
    platform::ShutdownDisplay();
    return 0;
}

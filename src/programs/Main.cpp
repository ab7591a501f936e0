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
#else
#include "saver/CSSWrapper.h"
#endif

#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

namespace {
constexpr int mode = VOXRA_MODE;
static_assert(mode >= 0 && mode <= 2, "mode: 0 scene editor, 1 animation-graph editor, 2 screensaver");
constexpr voxra::ProgramKind kProgram = mode == 0   ? voxra::ProgramKind::SceneEditor
                                        : mode == 1 ? voxra::ProgramKind::AnimGraphEditor
                                                    : voxra::ProgramKind::Saver;
} // namespace

// Exit status: 0 for a run that did all it was asked, 1 when something failed (each failure is
// one line on stderr naming the file and the reason), 2 for a command line that was refused.
int main(int argc, char** argv)
{
    using namespace voxra;
#if VOXRA_MODE == 2
    // The saver follows the desktop's command-line conventions, not the editors' options.
    return SaverMain(argc, argv);
#endif
    const char* name = ProgramName(kProgram);
    ProgramOptions& options = GetProgramOptions();
    std::string error;
    if (!ParseProgramOptions(argc, argv, kProgram, options, error)) {
        std::fprintf(stderr, "%s: %s\n%s", name, error.c_str(), ProgramUsage(kProgram).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(ProgramUsage(kProgram).c_str(), stdout);
        return 0;
    }
    // Files written at the end of a run are checked now, so a long session is not lost to a typo.
    for (auto [what, path] : {std::pair{"cannot write the snapshot", &options.snapshot},
                              std::pair{"cannot save the scene", &options.save}}) {
        if (!path->empty() && !CanCreateFile(*path, error)) {
            std::fprintf(stderr, "%s: %s %s\n", name, what, error.c_str());
            return 1;
        }
    }
    if (!platform::InitDisplay(options.headless ? platform::DisplayBackend::Headless : platform::DisplayBackend::Sdl)) {
        std::fprintf(stderr, "%s: no display could be opened: %s; use --headless to run offscreen\n", name,
                     platform::DisplayError().c_str());
        return 1;
    }

    voxra::srand(static_cast<uint32_t>(std::time(nullptr)));
    RegisterBuiltinNodeTypes();
    int status = 1;
#if VOXRA_MODE == 0 || VOXRA_MODE == 1
#if VOXRA_MODE == 0
    auto app = std::make_unique<C_App>();
#else
    auto app = std::make_unique<CAnimGraphEditor>();
#endif
    if (app->CreateMainWindow(nullptr))
        status = app->Run();
    else
        std::fprintf(stderr, "%s: the main window could not be created\n", name);
#endif
    platform::ShutdownDisplay();
    return status;
}

// The scene editor. So far: the frame and its clear colour, and loading and saving a scene
// named on the command line; the editing itself comes with the scene editor's own work.
#include "editor/C_App.h"
#include "editor/EditorMarkers.h"
#include "app/ProgramOptions.h"
#include "render/RenderDevice.h"
#include "scene/Scene.h"

#include <cstdio>

namespace voxra {

void C_App::SetupRenderStates() { SetupEditorRenderStates(); }

void C_App::InitApplication()
{
    const ProgramOptions& options = GetProgramOptions();
    Scene& scene = GetScene();
    scene.Reset();
    if (!options.scene.empty() && scene.Load(options.scene.c_str()) != 0)
        std::fprintf(stderr, "voxra-editor: cannot load the scene %s\n", options.scene.c_str());
}

void C_App::Render()
{
    RenderDevice& device = GetRenderDevice();
    device.Clear(0, nullptr, platform::CLEAR_TARGET | platform::CLEAR_ZBUFFER, 0xFF2B4442u, 1.0f, 0);
    device.BeginScene();
    GetScene().Render();
    device.EndScene();
    FramesThisSecond += 1.0f;
    device.Present();
}

void C_App::OnDestroy()
{
    const ProgramOptions& options = GetProgramOptions();
    if (!options.save.empty() && GetScene().Save(options.save.c_str()) != 0)
        std::fprintf(stderr, "voxra-editor: cannot save the scene to %s\n", options.save.c_str());
}

void C_App::Shutdown()
{
    // The markers' buffers go before the device they were made on.
    GetEditorMarkers().Release();
    ICore::Shutdown();
}

} // namespace voxra

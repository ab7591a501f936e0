// The scene editor. So far: the frame and its clear colour, and loading and saving a scene
// named on the command line; the editing itself comes with the scene editor's own work.
#include "editor/C_App.h"
#include "editor/EditorMarkers.h"
#include "app/ProgramOptions.h"
#include "nodes/TrackPath.h"
#include "render/RenderDevice.h"
#include "scene/Scene.h"

namespace voxra {

void C_App::SetupRenderStates() { SetupEditorRenderStates(); }

void C_App::InitApplication()
{
    const ProgramOptions& options = GetProgramOptions();
    // Paths show their points with the editor's marker spheres.
    SetPathMarkerDrawer([](float x, float y, float z, float scale, uint32_t color) {
        GetEditorMarkers().DrawMarkerSphere(x, y, z, scale, color);
    });
    Scene& scene = GetScene();
    scene.Reset();
    if (!options.scene.empty() && scene.Load(options.scene.c_str()) != 0) {
        // Editing an empty scene in its place would end with it saved over the file that failed.
        sceneLoadFailed = true;
        ReportFailure("cannot load the scene " + scene.GetFileError());
        platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
    }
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
    Scene& scene = GetScene();
    if (!sceneLoadFailed && !options.save.empty() && scene.Save(options.save.c_str()) != 0)
        ReportFailure("cannot save the scene " + scene.GetFileError());
}

void C_App::Shutdown()
{
    // The markers' buffers go before the device they were made on.
    GetEditorMarkers().Release();
    ICore::Shutdown();
}

} // namespace voxra

// The scene editor: so far the frame and its clear colour; the editing itself comes with the
// scene editor's own work.
#include "editor/C_App.h"
#include "render/RenderDevice.h"

namespace voxra {

void C_App::SetupRenderStates() { SetupEditorRenderStates(); }

void C_App::Render()
{
    RenderDevice& device = GetRenderDevice();
    device.Clear(0, nullptr, platform::CLEAR_TARGET | platform::CLEAR_ZBUFFER, 0xFF2B4442u, 1.0f, 0);
    device.BeginScene();
    device.EndScene();
    FramesThisSecond += 1.0f;
    device.Present();
}

} // namespace voxra

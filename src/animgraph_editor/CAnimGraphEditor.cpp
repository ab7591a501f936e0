// The animation-graph editor: so far the frame and its clear colour; graphs come with the
// animation-graph editor's own work.
#include "animgraph_editor/CAnimGraphEditor.h"
#include "render/RenderDevice.h"

namespace voxra {

void CAnimGraphEditor::SetupRenderStates() { SetupEditorRenderStates(); }

void CAnimGraphEditor::Render()
{
    RenderDevice& device = GetRenderDevice();
    device.Clear(0, nullptr, platform::CLEAR_TARGET | platform::CLEAR_ZBUFFER, 0xFF2B4442u, 1.0f, 0);
    device.BeginScene();
    device.EndScene();
    FramesThisSecond += 1.0f;
    device.Present();
}

} // namespace voxra

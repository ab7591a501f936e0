// The editors' marker shapes on the headless device: which hemisphere of the sphere each cull
// mode shows, the states the sphere leaves behind, and a screen line at a viewport-relative row.
#include "editor/EditorMarkers.h"
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

using namespace voxra;
using namespace voxra::platform;

namespace {

TEST(Markers, SphereAndScreenLineDraw)
{
    testsupport::HeadlessDevice headless(32, 32);
    ASSERT_TRUE(headless.Ok());
    RenderDevice& d = GetRenderDevice();
    EditorMarkers& markers = GetEditorMarkers();
    GfxDevice* g = headless.Device();
    g->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    d.SetProjection(MakeProjection());
    g->SetRenderState(RS_LIGHTING, 0);
    g->SetRenderState(RS_ZENABLE, 0);
    // The sphere's shade tells the hemispheres apart: the one facing the camera (normals
    // towards -z) is 125 at its centre, the far one 160 or more. Under the default culling
    // only the near one may be drawn; culling the other way shows the far one.
    struct Case {
        uint32_t cull;
        uint32_t low, high;
    } cases[] = {{CULL_CCW, 120, 130}, {CULL_CW, 155, 210}};
    for (const Case& c : cases) {
        g->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        g->SetRenderState(RS_CULLMODE, c.cull);
        markers.DrawMarkerSphere(0.0f, 0.0f, 10.0f, 2.0f, 0xFFFF0000u);
        uint32_t centre = headless.Pixel(16, 16);
        EXPECT_GE((centre >> 16) & 0xFF, c.low) << "cull " << c.cull << std::hex << " 0x" << centre;
        EXPECT_LE((centre >> 16) & 0xFF, c.high) << "cull " << c.cull << std::hex << " 0x" << centre;
        EXPECT_EQ(centre & 0xFFFF, 0u) << "only the red of the colour factor survives";
    }
    g->SetRenderState(RS_CULLMODE, CULL_CCW);
    EXPECT_EQ(headless.Pixel(1, 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(d.GetRenderState(RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(d.GetRenderState(RS_DESTBLEND), uint32_t(BLEND_ONE));

    markers.DrawScreenLine(0.0f, 0.25f, 1.0f, 0.25f, 0xFFFFFFFFu);
    EXPECT_EQ(headless.Pixel(3, 8) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(headless.Pixel(3, 10) & 0xFFFFFF, 0u);
    markers.Release();
}

} // namespace

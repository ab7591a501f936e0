// The editors' marker shapes: a shaded sphere for point-like nodes, a circle showing a range in
// one of the three axis planes, and a line in screen units. Their vertex buffers are made on
// first use for the current device.
#pragma once
#include "render/RenderDevice.h"

namespace voxra {

class EditorMarkers {
public:
    EditorMarkers() = default;
    ~EditorMarkers();
    EditorMarkers(const EditorMarkers&) = delete;
    EditorMarkers& operator=(const EditorMarkers&) = delete;

    // World position and uniform scale; only the colour's channels the sphere's shade keeps.
    void DrawMarkerSphere(float x, float y, float z, float scale, Color color);
    // plane: 0 the y-z plane, 1 x-z, 2 x-y. With shadeByDepth the half nearer the camera than
    // the centre takes nearColor.
    void DrawRangeCircle(float x, float y, float z, float radius, int plane, Color nearColor, Color farColor,
                         bool shadeByDepth);
    // Viewport-relative ends, 0 to 1.
    void DrawScreenLine(float x0, float y0, float x1, float y1, Color color);

    // Makes the buffers for the current device; Release lets them go, and must run while that
    // device still exists.
    void Build();
    void Release();

private:
    platform::GfxDevice* Ready();

    platform::GfxDevice* builtFor = nullptr;
    uint64_t builtSerial = 0;
    platform::VertexBuffer* sphere = nullptr;
    platform::VertexBuffer* circle = nullptr;
};

// The process's markers.
EditorMarkers& GetEditorMarkers();

} // namespace voxra

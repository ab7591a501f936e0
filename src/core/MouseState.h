// The seven-value mouse record the frame hands to the GUI and the scene editor every frame.
#pragma once

namespace voxra {

struct MouseState {
    float x = 0.3125f;        // normalised 0..1 of the back-buffer width
    float y = 0.41666666f;    // normalised 0..1 of the back-buffer height
    float pixelX = 200.0f;
    float pixelY = 200.0f;
    float width = 640.0f;     // back-buffer size, as floats
    float height = 480.0f;
    float scale = 0.0f;       // 2.25 once the device exists
};

} // namespace voxra

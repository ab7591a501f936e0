// What the screensaver shell needs of the display beyond the editors' windows: the monitors,
// windows another program made (XScreenSaver's and a preview box), and pixels painted into a
// window without a device.
#pragma once
#include "platform/Window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace voxra::platform {

struct MonitorRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The desktop's monitors, the primary first. Headless: one 1024 x 768 monitor.
std::vector<MonitorRect> ListMonitors();

// A window of our class standing for the native window `nativeId` (an X window id): its size is
// the foreign window's, input arrives as messages, and with `forGl` the device can draw into
// it. Null, with the reason, without a screen or when the id names no window.
Window* CreateWindowFromNative(const std::string& className, uint64_t nativeId, bool forGl, std::string& error);

// False once the native window a foreign window stands for is gone (its owner destroyed it);
// true for every other live window.
bool NativeWindowAlive(Window* window);

// Copies 0xAARRGGBB pixels into the window's client area with their top-left at (x, y),
// clipped to it. For windows the device does not draw into; false when nothing was shown.
bool PaintPixels(Window* window, int x, int y, const uint32_t* argb, int width, int height);

} // namespace voxra::platform

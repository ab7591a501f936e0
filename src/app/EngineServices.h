// The process-wide rendering services' life cycle, written once for every program: the editors'
// frame and the screensaver shell make the device, bring the managers up, carry them across a
// device reset and let them go in this one order.
#pragma once

namespace voxra {

namespace platform {
class Window;
}

class EngineServices {
public:
    // Makes the device for the window, logs the outcome and, when a device exists, brings up the
    // texture manager, buffer pool, shader manager and mesh manager in that order. Returns the
    // device's result: 0 on success.
    int CreateDevice(platform::Window* window);
    // Before a device reset: what lives only on the device (render targets, compiled shaders)
    // is let go, so nothing points at released objects while the device is reset.
    void BeforeReset();
    // Resets the device for the window (video settings may have changed).
    void ResetDevice(platform::Window* window);
    // After the reset and the host's render states: render targets and shaders made again.
    void AfterReset();
    // The managers bound again to the (possibly new) back buffer and window.
    void Rebind(platform::Window* window);
    // At the end of the program: the device released.
    void Shutdown();
};

// The process's services.
EngineServices& GetEngineServices();

} // namespace voxra

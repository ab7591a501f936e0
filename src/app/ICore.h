// The application frame of the two editors: the main window, the message loop with its
// real-time frame pump (capped, and asleep while nothing moves), the mouse state, frames per
// second, device-loss recovery and shutdown.
// An application derives from ICore and fills in the hooks, which keep this slot order.
#pragma once
#include "core/MouseState.h"
#include "platform/Window.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace voxra {

class ICore {
public:
    ICore();
    virtual ~ICore();
    ICore(const ICore&) = delete;
    ICore& operator=(const ICore&) = delete;

    // 1..20, in slot order.
    virtual platform::LRESULT HandleMessage(platform::Window* window, uint32_t message, platform::WPARAM wParam,
                                            platform::LPARAM lParam);
    virtual void SaveGameIni(std::FILE* file);
    virtual void LoadGameIni(std::FILE* file);
    virtual bool CreateMainWindow(void* instance);
    virtual void CreateDevice();
    virtual void SetupRenderStates();
    virtual void InitApplication();
    virtual int Run();
    virtual void OnDeviceLost();
    virtual void RestoreDevice();
    virtual void OnDeviceRestored();
    virtual void Frame();
    virtual void ProcessKeyboard();
    virtual void ProcessMouse();
    virtual void ProcessCommands();
    virtual void ProcessEditing();
    virtual void Update(float elapsedMs);
    virtual void Render();
    virtual void OnDestroy();
    virtual void Shutdown();

    // The window procedure every message of the main window goes through.
    platform::LRESULT WindowProcedure(platform::Window* window, uint32_t message, platform::WPARAM wParam,
                                      platform::LPARAM lParam);

    // Prints "<program>: <message>" as one line on stderr; the run then ends with status 1
    // (what Run returns) however it ends. Work already lost is not made to look done: a run that
    // has failed writes no snapshot at its end.
    void ReportFailure(const std::string& message);

    bool running = false;
    bool active = false;
    float FramesPerSecond = 0.0f;
    float FramesThisSecond = 0.0f;
    void* windowIcon = nullptr;
    MouseState mouseState;
    bool mouseFrozen = false;
    platform::Window* window = nullptr;
    void* instance = nullptr;
    // Kept as the clock's own unsigned milliseconds: a float stops resolving single
    // milliseconds after about 4.6 hours of uptime.
    uint32_t lastFrameTime = 0;
    uint64_t framesRendered = 0; // frame passes, drawn or not (no device)
    int exitStatus = 0;

    static constexpr uintptr_t kFpsTimer = 7;
    // Run draws at most one frame per period (60 a second) and sleeps between them; while nothing
    // on screen can change it draws only after a message.
    static constexpr std::chrono::microseconds kFramePeriod{16667};

private:
    // True while a frame would draw what the last one drew: no scene content moves.
    bool NothingMoves() const;
    // Counts a pass towards --frames and closes the window when the limit is reached.
    void CountFrameTowardsLimit();
    // --stats: one line with the median and 95th-percentile frame times.
    void PrintFrameStats() const;

    std::vector<double> frameSeconds; // --stats: each frame's time
};

// The live frame (the one the window procedure forwards to), or null.
ICore* GetCore();

// Elapsed milliseconds between two clock readings; a reading below the previous one (the
// counter wrapped) gives 0.
float ElapsedSince(uint32_t now, uint32_t last);

// The render states both editors set after device creation and every reset.
void SetupEditorRenderStates();

} // namespace voxra

// The editors' application frame.
#include "app/ICore.h"
#include "app/EngineServices.h"
#include "core/Log.h"
#include "app/ProgramOptions.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "scene/Scene.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include <chrono>
#include <cstring>
#include <thread>

namespace voxra {

using namespace platform;

namespace {

// The window procedure's target. Each ICore constructor sets it, and only the destructor of the
// instance that still holds it clears it, so destroying an older core leaves a newer one live.
ICore* liveCore = nullptr;

LRESULT CoreWindowProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive while no core is live get the platform's default handling.
    if (!liveCore)
        return DefWindowProc(window, message, wParam, lParam);
    return liveCore->WindowProcedure(window, message, wParam, lParam);
}

} // namespace

ICore* GetCore() { return liveCore; }

// Example: now 1000 and last 990 give 10. After a wrap, now 5 and last 4294967290 give 0 rather
// than a huge unsigned difference.
float ElapsedSince(uint32_t now, uint32_t last) { return now >= last ? float(now - last) : 0.0f; }

ICore::ICore() { liveCore = this; }

ICore::~ICore()
{
    if (liveCore == this)
        liveCore = nullptr;
}

LRESULT ICore::HandleMessage(Window* w, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(w, message, wParam, lParam);
}

void ICore::SaveGameIni(std::FILE*) {}
void ICore::LoadGameIni(std::FILE*) {}

// game.ini is read when it exists; otherwise it is created and filled by SaveGameIni, so the next
// run finds it. The log, device enumeration and video settings follow only when the window was
// made.
bool ICore::CreateMainWindow(void* inst)
{
    if (std::FILE* f = std::fopen("game.ini", "rb")) {
        LoadGameIni(f);
        std::fclose(f);
    } else if (std::FILE* created = std::fopen("game.ini", "wb")) {
        SaveGameIni(created);
        std::fclose(created);
    }

    instance = inst;
    RegisterWindowClass(WindowClass{"Quellix", CoreWindowProc});
    const ProgramOptions& options = GetProgramOptions();
    // A size from --size wins; 0 (no option given) gives an 800x600 window.
    int w = options.width > 0 ? options.width : 800;
    int h = options.height > 0 ? options.height : 600;
    window = CreateWindow("Quellix", "Voxra", WS_POPUP | WS_CAPTION, CW_USEDEFAULT, CW_USEDEFAULT, w, h);
    if (!window)
        return false;
    ShowWindow(window);
    UpdateWindow(window);

    GetLog().Open("Log.txt");
    RenderDevice& device = GetRenderDevice();
    device.SetSizeOverride(options.width, options.height);
    device.Enumerate();
    device.ReadVideoIni();
    return true;
}

// The mouse starts at 20% of the back buffer on each axis: a 1024x768 buffer gives pixel 204.8,
// 153.6 and normalized 0.2, 0.2. Without a device the mouse state is left untouched.
void ICore::CreateDevice()
{
    GetEngineServices().CreateDevice(window);
    RenderDevice& device = GetRenderDevice();
    if (!device.HasDevice())
        return;
    mouseState.width = float(device.BackBufferWidth());
    mouseState.height = float(device.BackBufferHeight());
    mouseState.scale = 2.25f;
    mouseState.pixelX = mouseState.width * 0.2f;
    mouseState.pixelY = mouseState.height * 0.2f;
    mouseState.x = mouseState.pixelX / mouseState.width;
    mouseState.y = mouseState.pixelY / mouseState.height;
}

void ICore::SetupRenderStates() {}
void ICore::InitApplication() {}

// Start-up order is device, render states, application hook, input, then the frame clock, so the
// first Update's elapsed time leaves start-up out.
int ICore::Run()
{
    CreateDevice();
    SetupRenderStates();
    InitApplication();
    GetInputDevice().Init(window, false);
    lastFrameTime = timeGetTime();

    Msg msg;
    PeekMessage(msg, false);
    // Reset after the first peek so the loop's WM_QUIT test does not act on what that peek left in
    // msg.
    msg.message = WM_NULL;
    running = true;
    SetCursorVisible(false);
    SetTimer(window, kFpsTimer, 1000);

    auto dispatch = [&msg] {
        TranslateMessage(msg);
        DispatchMessage(msg);
    };
    // Frames are paced on the steady clock, not on timeGetTime, which tests replace with one
    // that moves only when they step it.
    auto nextFrame = std::chrono::steady_clock::now();
    const ProgramOptions& options = GetProgramOptions();
    bool drawn = false; // the frame shows every message handled so far
    while (msg.message != WM_QUIT) {
        // When active, the queue is polled and an empty queue falls through to drawing. When
        // inactive, GetMessage blocks, so an unfocused window draws nothing between messages.
        bool got = active ? PeekMessage(msg, true) : (GetMessage(msg), true);
        if (got) {
            dispatch();
            // A handled message may change what is shown, so the next idle pass draws again.
            drawn = false;
            continue;
        }
        if (!active || !running)
            continue;
        if (drawn && NothingMoves()) {
            // Sleep until something arrives: input, a window event or the once-a-second timer.
            GetMessage(msg);
            dispatch();
            drawn = false;
            continue;
        }
        auto now = std::chrono::steady_clock::now();
        if (now < nextFrame) {
            // Sleeping and then looping back lets messages that arrived during the sleep be
            // handled before the frame.
            std::this_thread::sleep_for(nextFrame - now);
            continue;
        }
        // A late frame moves the schedule instead of being made up in a burst.
        nextFrame = std::max(nextFrame + kFramePeriod, now);
        // The whole frame, presents included; the pacing sleep before it is not part of it.
        Frame();
        if (options.stats)
            frameSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - now).count());
        drawn = true;
    }
    if (options.stats)
        PrintFrameStats();
    // The WM_QUIT's wParam, which WM_DESTROY posts from exitStatus: 1 after ReportFailure,
    // otherwise 0.
    return int(msg.wParam);
}

bool ICore::NothingMoves() const
{
    // Nodes animate and a running scene plays, so only an empty scene in an interactive run is
    // still; a headless or counted run wants its frames.
    const ProgramOptions& options = GetProgramOptions();
    const Scene& scene = GetScene();
    return !options.headless && options.frames == 0 && !scene.IsRunning() && scene.SceneObjects().empty() &&
           scene.SceneControllers().empty();
}

void ICore::PrintFrameStats() const
{
    // A copy is sorted so frameSeconds keeps its frame order.
    std::vector<double> sorted = frameSeconds;
    if (sorted.empty()) {
        std::printf("%s: frame times: no frame was drawn\n", ProgramName(GetProgramOptions().program));
        return;
    }
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank by rounding: with 10 frames, 0.5 gives index int(0.5*9+0.5)=5 and 0.95 gives
    // int(9.05)=9. The min keeps the index inside the vector.
    auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size() - 1) + 0.5))]; };
    std::printf("%s: frame times over %zu frames: median %.3f ms, 95th percentile %.3f ms, worst %.3f ms\n",
                ProgramName(GetProgramOptions().program), sorted.size(), at(0.5) * 1e3, at(0.95) * 1e3,
                sorted.back() * 1e3);
    std::fflush(stdout);
}

void ICore::OnDeviceLost() {}

// Device-only resources and input are let go before the reset. Render states are set before
// AfterReset remakes render targets and shaders, and the managers are rebound last.
void ICore::RestoreDevice()
{
    Log& log = GetLog();
    log.Write("Restoring device.");
    RenderDevice& device = GetRenderDevice();
    EngineServices& services = GetEngineServices();
    services.BeforeReset();
    GetInputDevice().Release();
    services.ResetDevice(window);
    GetInputDevice().Init(window, false);
    SetupRenderStates();
    services.AfterReset();
    OnDeviceRestored();
    // The mouse keeps its normalized position across a size change: x 0.5 on a new 1280-wide
    // buffer gives pixelX 640. A zero width keeps the old sizes, which the mouse-move handler
    // divides by.
    if (device.HasDevice() && device.BackBufferWidth() > 0) {
        mouseState.width = float(device.BackBufferWidth());
        mouseState.height = float(device.BackBufferHeight());
        mouseState.pixelX = mouseState.x * mouseState.width;
        mouseState.pixelY = mouseState.y * mouseState.height;
    }
    services.Rebind(window);
    log.Write("Restore state to complete.");
    log.Write("%s", "");
    // The time spent restoring is not handed to the next Update.
    lastFrameTime = timeGetTime();
}

void ICore::OnDeviceRestored() {}

void ICore::CountFrameTowardsLimit()
{
    ++framesRendered;
    const ProgramOptions& options = GetProgramOptions();
    // Only the exact match posts WM_CLOSE, so it is posted once. With --frames 3 the third pass
    // closes the window; 0 never does.
    if (options.frames > 0 && framesRendered == uint64_t(options.frames))
        PostMessage(window, WM_CLOSE, 0, 0);
}

// Each pass runs input, the scene's editor input, the process hooks, sound and the device check,
// then timing, Update and Render. A lost, resetting or failing device ends the pass before
// CountFrameTowardsLimit, so that pass is not counted.
void ICore::Frame()
{
    RenderDevice& device = GetRenderDevice();
    if (!device.HasDevice()) {
        // Nothing can be drawn, but a run asked to stop after N frames must still stop.
        CountFrameTowardsLimit();
        return;
    }
    InputDevice& input = GetInputDevice();
    input.ReadMouse();
    input.ReadKeyboard();
    Scene& scene = GetScene();
    scene.EditorMouse(mouseState);
    ProcessMouse();
    scene.EditorKeyboard(input.KeyDown(DIK_ESCAPE, 1));
    ProcessKeyboard();
    ProcessCommands();
    ProcessEditing();
    // Checked again after the hooks. A pass that has no device here skips sound and is not
    // counted.
    if (!device.HasDevice())
        return;
    // Streams are refilled (and their end callbacks run) even while the device is lost.
    GetSoundSystem().Update();
    HRESULT level = device.TestCooperativeLevel();
    // Lost: the pass ends with nothing drawn. Once the device reports that it can be reset, the
    // next branch restores it.
    if (level == ERR_DEVICELOST) {
        OnDeviceLost();
        return;
    }
    if (level == ERR_DEVICENOTRESET) {
        RestoreDevice();
        return;
    }
    if (Failed(level))
        return;
    // Elapsed milliseconds, for example 16, reach the texture manager and the scene as 0.016
    // seconds and the Update hook as 16.
    uint32_t now = timeGetTime();
    float elapsed = ElapsedSince(now, lastFrameTime);
    lastFrameTime = timeGetTime();
    GetTextureManager().Animate(elapsed * 0.001f);
    scene.Update(elapsed * 0.001f);
    Update(elapsed);
    Render();
    CountFrameTowardsLimit();
}

void ICore::ProcessKeyboard() {}
void ICore::ProcessMouse() {}
void ICore::ProcessCommands() {}
void ICore::ProcessEditing() {}
void ICore::Update(float) {}
void ICore::Render() {}
void ICore::OnDestroy() {}

void ICore::Shutdown() { GetEngineServices().Shutdown(); }

// After the cases below, each message still reaches HandleMessage, except WM_DESTROY and WM_CLOSE,
// which return 0 here.
LRESULT ICore::WindowProcedure(Window* w, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY: {
        // The snapshot is taken while the device still holds the presented frame. Then the
        // settings are saved, and OnDestroy runs before Shutdown releases the device and sound.
        const ProgramOptions& options = GetProgramOptions();
        std::string error;
        // Only a run with no failure reported writes the snapshot. A snapshot failure itself sets
        // exitStatus to 1 before PostQuitMessage passes it on.
        if (exitStatus == 0 && !options.snapshot.empty() && !WriteSnapshot(options.snapshot, error))
            ReportFailure("cannot write the snapshot " + error);
        GetLog().Close();
        if (std::FILE* f = std::fopen("game.ini", "wb")) {
            SaveGameIni(f);
            std::fclose(f);
        }
        GetRenderDevice().WriteVideoIni();
        OnDestroy();
        Shutdown();
        GetInputDevice().Release();
        running = false;
        PostQuitMessage(exitStatus);
        return 0;
    }
    case WM_ACTIVATE:
        // Every activation sets active, so the devices are asked for each time; the input
        // source refuses them while another window has the focus and gives them back on the
        // first read after it returns.
        active = true;
        GetInputDevice().SetKeyboardActive(true);
        GetInputDevice().SetMouseActive(true);
        break;
    case WM_PAINT:
        // Nothing to fill: the device's next present repaints the whole client area.
        break;
    case WM_CLOSE: DestroyWindow(w); return 0;
    case WM_SETCURSOR: SetCursorVisible(false); break;
    case WM_TIMER:
        // Run's timer fires every 1000 ms, so the count held at that moment becomes the per-second
        // rate, and counting restarts at zero.
        FramesPerSecond = FramesThisSecond;
        FramesThisSecond = 0.0f;
        break;
    case WM_MOUSEMOVE:
        // Normalized by the back-buffer size from CreateDevice or RestoreDevice: pixel 400 of an
        // 800-wide buffer gives x 0.5. While the mouse is frozen, or the program is inactive or
        // not running, the stored position stays.
        if (active && running && !mouseFrozen) {
            mouseState.pixelX = float(LParamX(lParam));
            mouseState.pixelY = float(LParamY(lParam));
            mouseState.x = mouseState.pixelX / mouseState.width;
            mouseState.y = mouseState.pixelY / mouseState.height;
        }
        break;
    default: break;
    }
    return HandleMessage(w, message, wParam, lParam);
}

void ICore::ReportFailure(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", ProgramName(GetProgramOptions().program), message.c_str());
    exitStatus = 1;
}

// Nothing is set without a device. Render states take 32-bit values, so fbits passes a float's bit
// pattern: 2200.0f goes as its IEEE-754 bits, not as the integer 2200.
void SetupEditorRenderStates()
{
    RenderDevice& d = GetRenderDevice();
    if (!d.HasDevice())
        return;
    auto fbits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    // Source alpha plus destination one blends additively. Fog is linear, in table mode, from 0 to
    // 2200, in grey.
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    d.SetTextureStageState(1, TSS_TEXCOORDINDEX, 0);
    d.SetRenderState(RS_FOGSTART, fbits(0.0f));
    d.SetRenderState(RS_FOGEND, fbits(2200.0f));
    d.SetRenderState(RS_FOGVERTEXMODE, FOG_NONE);
    d.SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    d.SetRenderState(RS_FOGCOLOR, 0xFFA0A0A0u);
    d.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    d.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    d.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    d.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    d.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    d.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    // Stage 1 modulates its texture with stage 0's result. Its alpha operation is off, so alpha
    // comes from stage 0 alone.
    d.SetTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
    d.SetTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
    d.SetTextureStageState(1, TSS_COLORARG2, TA_CURRENT);
    d.SetTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
    // With alpha testing on, a pixel passes when its alpha is at or above 48.
    d.SetRenderState(RS_ALPHAREF, 48);
    d.SetRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    // Samplers 0 and 1 wrap their coordinates; sampler 2 clamps.
    for (uint32_t s = 0; s < 2; ++s) {
        d.SetSamplerState(s, SAMP_MINFILTER, TEXF_LINEAR);
        d.SetSamplerState(s, SAMP_MAGFILTER, TEXF_LINEAR);
        d.SetSamplerState(s, SAMP_MIPFILTER, TEXF_LINEAR);
        d.SetSamplerState(s, SAMP_ADDRESSU, TADDRESS_WRAP);
        d.SetSamplerState(s, SAMP_ADDRESSV, TADDRESS_WRAP);
    }
    d.SetSamplerState(2, SAMP_MINFILTER, TEXF_LINEAR);
    d.SetSamplerState(2, SAMP_MAGFILTER, TEXF_LINEAR);
    d.SetSamplerState(2, SAMP_MIPFILTER, TEXF_LINEAR);
    d.SetSamplerState(2, SAMP_ADDRESSU, TADDRESS_CLAMP);
    d.SetSamplerState(2, SAMP_ADDRESSV, TADDRESS_CLAMP);
    d.SetRenderState(RS_DITHERENABLE, 1);
    d.SetRenderState(RS_SPECULARENABLE, 0);
    d.SetRenderState(RS_NORMALIZENORMALS, 1);
    d.SetRenderState(RS_SHADEMODE, SHADE_GOURAUD);
    d.SetRenderState(RS_ZENABLE, 1);
    d.SetRenderState(RS_LIGHTING, 0);
    d.SetWorld(Matrix());
    d.SetProjection(MakeProjection());
    // Samplers 0 to 3 end with linear min and mag filters. Depth testing ends disabled, because
    // this later ZENABLE 0 overrides the earlier 1.
    for (uint32_t s = 0; s < 4; ++s) {
        d.SetSamplerState(s, SAMP_MINFILTER, TEXF_LINEAR);
        d.SetSamplerState(s, SAMP_MAGFILTER, TEXF_LINEAR);
    }
    d.SetRenderState(RS_ZENABLE, 0);
    d.SetRenderState(RS_LIGHTING, 0);
}

} // namespace voxra

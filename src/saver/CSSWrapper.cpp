// The screensaver shell.
#include "saver/CSSWrapper.h"

#include "app/EngineServices.h"
#include "app/ICore.h"
#include "app/ProgramOptions.h"
#include "core/Log.h"
#include "core/Math.h"
#include "core/Random.h"
#include "nodes/NodeTypes.h"
#include "platform/Clock.h"
#include "platform/ConfigDialog.h"
#include "platform/SaverDisplay.h"
#include "render/Mesh.h"
#include "render/RenderDevice.h"
#include "render/ResourcePath.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "saver/Registry.h"
#include "scene/Scene.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace voxra {

using namespace platform;

namespace {

// Set by the constructor and cleared by the destructor only while it still names that object.
// Messages that arrive with no live saver go to the default procedure.
CSSWrapper* liveSaver = nullptr;

LRESULT SaverWindowProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (!liveSaver)
        return DefWindowProc(window, message, wParam, lParam);
    return liveSaver->WindowProcedure(window, message, wParam, lParam);
}

// One archive file as text; empty when absent.
bool ArchivedText(const MediaArchive& archive, const char* name, std::string& text)
{
    // GetArchivedFile's buffer is released with free once it has been copied. With no archive base
    // or no such file, the function returns false and leaves text untouched.
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!archive.base || !GetArchivedFile(&data, &size, name, archive, ""))
        return false;
    text.assign(reinterpret_cast<const char*>(data), size);
    std::free(data);
    return true;
}

bool ArchivedPicture(const MediaArchive& archive, const char* name, BmpImage& image)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!archive.base || !GetArchivedFile(&data, &size, name, archive, ""))
        return false;
    std::string error;
    // A refused picture has its reason printed to stderr and counts as absent.
    int result = ReadBmp(data, size, image, error);
    std::free(data);
    if (result != kBmpOk)
        std::fprintf(stderr, "voxra-saver: %s: %s\n", name, error.c_str());
    return result == kBmpOk;
}

DialogPicture ToDialogPicture(const BmpImage& image)
{
    DialogPicture p;
    // An image with width 0, such as one reset after a failed read, gives an empty picture.
    if (image.width > 0) {
        p.width = image.width;
        p.height = image.height;
        p.argb = BmpToArgb(image);
    }
    return p;
}

// The classic sizes in both depths; the device scales its back buffer onto the screen, so every
// one of them is a real choice.
struct ModeChoice {
    int width, height, bits;
};
// 14 sizes in two depths give 28 entries, 32 bits before 16 for each size. A stored mode that is
// not among them is put first, so 1440x900 in 32 bits makes 29 entries with it at index 0.
std::vector<ModeChoice> ModeChoices(const SaverSettings& s)
{
    const int sizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},
                            {1280, 960},  {1280, 1024}, {1366, 768},  {1400, 1050}, {1600, 900},
                            {1600, 1200}, {1920, 1080}, {1920, 1200}, {2560, 1440}};
    std::vector<ModeChoice> modes;
    for (auto& size : sizes)
        for (int bits : {32, 16})
            modes.push_back({size[0], size[1], bits});
    bool listed = std::any_of(modes.begin(), modes.end(), [&](const ModeChoice& m) {
        return m.width == s.Width && m.height == s.Height && m.bits == s.BitCount;
    });
    if (!listed)
        modes.insert(modes.begin(), {s.Width, s.Height, s.BitCount});
    return modes;
}

// The dialog's FSAA index maps to these values, both when it is shown and when it is stored.
const int kFsaaLevels[] = {0, 2, 4, 8};

} // namespace

CSSWrapper* GetSaver() { return liveSaver; }

// Registers this object as the one the window procedure forwards to, so it must exist before any
// window is created.
CSSWrapper::CSSWrapper(const MediaArchive& a) : archive(a) { liveSaver = this; }

CSSWrapper::~CSSWrapper()
{
    // Shutdown guards itself, so running it here after RunSaver already did is harmless.
    Shutdown();
    if (liveSaver == this)
        liveSaver = nullptr;
}

void CSSWrapper::AfterSettingsRead() {}
void CSSWrapper::AfterSettingsWritten() {}
void CSSWrapper::BeforeDefaults() {}
void CSSWrapper::BeforeCreateWindows() {}
// The remaining hooks do nothing in this class; only SetupRenderStates and ShowLoadingScreen
// forward elsewhere.
void CSSWrapper::SetupRenderStates() { SetupEditorRenderStates(); }
void CSSWrapper::ShowLoadingScreen() { overlays.ShowLoadingScreen(); }
void CSSWrapper::AfterOverlayTextures() {}
void CSSWrapper::OnShutdown() {}

// Only reports and marks exit status 1; the caller decides whether to stop.
void CSSWrapper::Fail(const std::string& message)
{
    std::fprintf(stderr, "voxra-saver: %s\n", message.c_str());
    exitStatus = 1;
}

void CSSWrapper::ReadConfigFiles()
{
    std::string text;
    if (ArchivedText(archive, "Data\\cfg\\settings.txt", text))
        ReadSettingsText(text, config);
    if (ArchivedText(archive, "Data\\cfg\\text.txt", text))
        texts.Read(text);
    std::string refused;
    // ChooseRegPath may refuse the configured path; the reason is printed along with the path
    // actually used.
    regPath = ChooseRegPath(config.regPath, refused);
    if (!refused.empty())
        std::fprintf(stderr, "voxra-saver: %s; the settings are kept under %s\n", refused.c_str(), regPath.c_str());
    // The settings start from the configuration's defaults, and a registry read later overrides
    // them.
    settings = config.defaults;
}

bool CSSWrapper::CreateSaverWindow(const SaverCommand& c)
{
    command = c;
    // The configuration is read first because regPath is needed by everything that follows.
    ReadConfigFiles();
    bool draws = command.runMode == kRunPreview || command.runMode == kRunSaver || command.runMode == kRunTest;
    GetLog().SetEnabled(false); // the shell's log switch is off
    GetLog().Open(command.runMode == kRunConfigure ? "Config_Log.txt" : "Saver_Log.txt");
    mayRun = true;
    // The password mode takes no instance lock. A lock held elsewhere stops this run with exit
    // status 0, since Fail is not called; any other lock failure is only reported.
    if (command.runMode != kRunPassword) {
        std::string error;
        InstanceLock::Result r = lock.Acquire(error);
        if (r == InstanceLock::HeldElsewhere) {
            std::fprintf(stderr, "voxra-saver: another instance is running\n");
            mayRun = false;
            return false;
        }
        if (r == InstanceLock::Failed)
            std::fprintf(stderr, "voxra-saver: cannot take the instance lock: %s\n", error.c_str());
    }
    if (draws) {
        BeforeCreateWindows();
        if (!CreateWindows()) {
            GetLog().Write("Cannot create Saver Window!");
            mayRun = false;
            // CreateWindows may already have reported a more exact reason; this generic one is
            // added only when nothing was reported.
            if (exitStatus == 0)
                Fail("cannot create the saver window");
            return false;
        }
        GetLog().Write("Create Saver Window complete");
    }
    return true;
}

bool CSSWrapper::CreateWindows()
{
    RegisterWindowClass(WindowClass{kWindowClass, SaverWindowProc});
    std::string error;
    if (command.runMode == kRunPreview || command.foreignWindow) {
        // A preview draws into the window named by /p; otherwise the foreign window is used.
        uint64_t id = command.runMode == kRunPreview ? command.parentWindow : command.foreignWindow;
        if (id == 0) {
            Fail("preview needs the number of the window to draw into (/p WINDOW)");
            return false;
        }
        mainWindow = CreateWindowFromNative(kWindowClass, id, command.runMode != kRunPreview, error);
        if (!mainWindow) {
            Fail(error);
            return false;
        }
        windows.push_back(mainWindow);
        return true;
    }
    if (command.runMode == kRunTest) {
        // The test mode gets a 600x400 window with a caption at 50,50.
        mainWindow = CreateWindow(kWindowClass, kWindowClass, WS_CAPTION | WS_VISIBLE, 50, 50, 600, 400);
        if (mainWindow)
            windows.push_back(mainWindow);
    } else {
        // Saver mode. Re-read the stored settings now: AllMonitors decides the windows.
        SaverSettings chosen = settings;
        std::string ignored;
        // This reads into a copy, so the loaded settings stay as they are; only AllMonitors is
        // used here.
        ReadRegistry(regPath, chosen, ignored);
        std::vector<MonitorRect> monitors = ListMonitors();
        if (chosen.AllMonitors && monitors.size() > 1) {
            // One window over the whole desktop: the scene spans every monitor.
            int x0 = monitors[0].x, y0 = monitors[0].y, x1 = x0 + monitors[0].width, y1 = y0 + monitors[0].height;
            for (const MonitorRect& m : monitors) {
                x0 = std::min(x0, m.x);
                y0 = std::min(y0, m.y);
                x1 = std::max(x1, m.x + m.width);
                y1 = std::max(y1, m.y + m.height);
            }
            monitors = {{x0, y0, x1 - x0, y1 - y0}};
        }
        // The black windows first, the scene's last, so it ends up with the input focus.
        for (size_t i = monitors.size(); i-- > 0;) {
            const MonitorRect& m = monitors[i];
            Window* w = CreateWindow(kWindowClass, kWindowClass, WS_POPUP | WS_VISIBLE, m.x, m.y, m.width, m.height);
            if (!w) {
                // One failed window undoes every window made so far.
                for (Window* made : windows)
                    DestroyWindow(made);
                windows.clear();
                return false;
            }
            SetWindowPos(w, m.x, m.y, m.width, m.height, true);
            windows.insert(windows.begin(), w);
        }
        mainWindow = windows.empty() ? nullptr : windows.front();
    }
    // Also catches a test window that could not be created.
    if (!mainWindow)
        return false;
    // Only the test and saver modes reach this point; a preview or foreign window keeps the
    // cursor.
    SetCursorVisible(false);
    return true;
}

void CSSWrapper::ShowConfigDialog()
{
    std::string error;
    // If reading fails, the dialog shows the configuration defaults.
    if (!ReadRegistry(regPath, settings, error))
        std::fprintf(stderr, "voxra-saver: %s\n", error.c_str());
    BeforeDefaults();
    AfterSettingsRead();
    GetLog().Write("Read settings from reg complete.");

    DialogModel model;
    model.captions = texts.All();
    std::vector<ModeChoice> modes = ModeChoices(settings);
    for (const ModeChoice& m : modes) {
        char text[64];
        std::snprintf(text, sizeof text, "%d x %d %d ", m.width, m.height, m.bits);
        model.modes.push_back(text + texts.Get("Bits"));
    }
    for (int level : kFsaaLevels) {
        char text[300];
        if (level == 0)
            std::snprintf(text, sizeof text, "%s", texts.Get("AANone").c_str());
        else
            std::snprintf(text, sizeof text, "%i %s", level, texts.Get("AASamples").c_str());
        model.fsaaLevels.push_back(text);
    }
    // The clamps keep the dialog's controls in range: volume 1..100, gamma 10..200, frame limit
    // 0..1000. A mode or FSAA value not in the lists leaves DialogValues' own index.
    auto toValues = [&](const SaverSettings& s) {
        DialogValues v;
        for (size_t i = 0; i < modes.size(); ++i)
            if (modes[i].width == s.Width && modes[i].height == s.Height && modes[i].bits == s.BitCount)
                v.modeIndex = int(i);
        v.useDesktop = s.UseDesktopSettings;
        v.masterVolume = std::clamp(s.MasterVolume, 1, 100);
        v.enableMusic = s.EnableMusic;
        v.enableSfx = s.EnableSFX;
        v.gamma = std::clamp(s.Gamma, 10, 200);
        for (size_t i = 0; i < std::size(kFsaaLevels); ++i)
            if (kFsaaLevels[i] == s.FSAA)
                v.fsaaIndex = int(i);
        v.showFps = s.ShowFPS;
        v.showTime = s.ShowTime;
        v.clock24h = s.DigClock_24H;
        v.exitOnMouseMove = s.ExitOnMouseMove;
        v.maxFps = std::clamp(s.MaxFPS, 0, 1000);
        v.allMonitors = s.AllMonitors;
        return v;
    };
    model.values = toValues(settings);
    // These lambdas capture locals by reference, so they are valid only while RunConfigDialog
    // runs.
    model.defaults = [&] {
        BeforeDefaults();
        return toValues(config.defaults);
    };
    model.visit = [&] {
        std::string why;
        if (!OpenUrl(config.siteUrl, why))
            std::fprintf(stderr, "voxra-saver: %s\n", why.c_str());
    };
    BmpImage picture;
    if (ArchivedPicture(archive, "Data/Bitmap/screen_settings.bmp", picture))
        model.settingsPicture = ToDialogPicture(picture);
    if (ArchivedPicture(archive, "Data/Bitmap/Logo.bmp", picture))
        model.logo = ToDialogPicture(picture);
    if (const char* script = std::getenv("VOXRA_DIALOG_SCRIPT"))
        model.script = script;

    DialogResult result = RunConfigDialog(model, error);
    if (result == DialogResult::Failed) {
        Fail(error);
        return;
    }
    // On cancel nothing is stored.
    if (result == DialogResult::Cancel) {
        GetLog().Close();
        return;
    }
    const DialogValues& v = model.values;
    // An index out of range keeps the previous mode.
    if (v.modeIndex >= 0 && size_t(v.modeIndex) < modes.size()) {
        settings.Width = modes[size_t(v.modeIndex)].width;
        settings.Height = modes[size_t(v.modeIndex)].height;
        settings.BitCount = modes[size_t(v.modeIndex)].bits;
    }
    settings.UseDesktopSettings = v.useDesktop;
    settings.MasterVolume = v.masterVolume;
    settings.EnableMusic = v.enableMusic;
    settings.EnableSFX = v.enableSfx;
    settings.Gamma = v.gamma;
    if (v.fsaaIndex >= 0 && size_t(v.fsaaIndex) < std::size(kFsaaLevels))
        settings.FSAA = kFsaaLevels[v.fsaaIndex];
    settings.ShowFPS = v.showFps;
    settings.ShowTime = v.showTime;
    settings.DigClock_24H = v.clock24h;
    settings.ExitOnMouseMove = v.exitOnMouseMove;
    settings.MaxFPS = v.maxFps;
    settings.AllMonitors = v.allMonitors;
    if (!WriteRegistry(regPath, settings, error)) {
        Fail("cannot store the settings: " + error);
        return;
    }
    AfterSettingsWritten();
    GetLog().Write("Write settings to reg complete.");
    GetLog().Close();
}

int CSSWrapper::RunSaver()
{
    if (!mayRun)
        return exitStatus;
    switch (command.runMode) {
    // Configuring and the password mode never draw and return without touching the device.
    case kRunConfigure: ShowConfigDialog(); return exitStatus;
    case kRunPassword:
        std::printf("voxra-saver: there is no screensaver password to change here; the desktop's lock screen "
                    "keeps it\n");
        return 0;
    default: break;
    }
    std::string error;
    if (!ReadRegistry(regPath, settings, error))
        std::fprintf(stderr, "voxra-saver: %s\n", error.c_str());
    AfterSettingsRead();
    // Command-line values override the stored ones; a negative value means not given.
    if (command.maxFps >= 0)
        settings.MaxFPS = command.maxFps;
    if (command.showTime >= 0)
        settings.ShowTime = command.showTime != 0;
    if (command.clock24h >= 0)
        settings.DigClock_24H = command.clock24h != 0;
    if (command.showFps >= 0)
        settings.ShowFPS = command.showFps != 0;
    // The exit rules are built from the sanitized settings.
    settings = Sanitized(settings);
    exitRules = ExitRules(command.runMode, settings.ExitOnMouseMove, command.foreignWindow != 0);
    RunLoop();
    Shutdown();
    // Windows are destroyed only after Shutdown has released the device that draws into them.
    for (Window* w : windows)
        DestroyWindow(w);
    windows.clear();
    mainWindow = nullptr;
    return exitStatus;
}

void CSSWrapper::PrepareDevice()
{
    RenderDevice& d = GetRenderDevice();
    // Enumeration must come first, since SelectMode only accepts modes from its lists.
    d.Enumerate();
    int w = settings.Width, h = settings.Height;
    bool ownWindowSize = command.runMode == kRunTest || command.foreignWindow || settings.UseDesktopSettings;
    // The test mode, a foreign window and the desktop setting use the window's client size;
    // SelectMode then takes that size only if it is listed.
    if (ownWindowSize)
        GetClientSize(mainWindow, w, h);
    d.SelectMode(w, h, settings.BitCount, settings.FSAA);
    // Our windows already cover their monitor; only a full-screen saver of our own takes the
    // whole screen, every other one draws into the window as it is.
    d.windowed = command.runMode == kRunTest || command.foreignWindow != 0 || settings.AllMonitors ||
                 CurrentDisplayBackend() == DisplayBackend::Headless;
    // A 0x0 client area still gives a 1x1 size override.
    d.SetSizeOverride(std::max(w, 1), std::max(h, 1));
    d.brightness = settings.Gamma;
    // The bit count the device actually took is written back, so it may differ from the stored
    // value.
    settings.BitCount = d.bitCount == 16 ? 16 : 32;

    TextureManager& tm = GetTextureManager();
    // The archive flags are set before CreateDevice, so anything loaded while the device is
    // created comes from the archive.
    tm.UseArchive = true;
    tm.Quiet = true; // nobody is there to click a message box away
    GetShaderManager().UseArchive = true;
    GetMeshManager().UseArchive = true;
    SetResourceArchive(archive);
    SoundSystem& sound = GetSoundSystem();
    sound.useArchive = true;
    GetEngineServices().CreateDevice(mainWindow); // opens the sound device too
    ApplySoundSettings();
    // The brightness ramp can only be applied once the device exists.
    d.ApplyBrightness();
    GetLog().Write("Create D3D_Device Complete");
    SetupRenderStates();
    GetLog().Write("Init D3D_Device Complete");
    ShowLoadingScreen();
}

void CSSWrapper::ApplySoundSettings()
{
    // Switching music or effects off silences them rather than not loading them, so a scene's
    // triggers that start and stop sounds behave the same either way.
    SoundSystem& sound = GetSoundSystem();
    // Master volume applies whether or not music and effects are on.
    sound.SetMasterVolume(std::clamp(settings.MasterVolume, 0, 100));
    sound.SetStreamVolume(settings.EnableMusic ? std::clamp(settings.MusicVolume, 0, 100) : 0);
    sound.SetSampleVolume(settings.EnableSFX ? std::clamp(settings.SoundVolume, 0, 100) : 0);
}

void CSSWrapper::LoadScene()
{
    Scene& scene = GetScene();
    scene.Reset();
    std::string text;
    // A missing Scene.xml also leaves an empty scene, and Start runs either way.
    if (ArchivedText(archive, "Data\\Scene.xml", text)) {
        if (scene.LoadFromMemory(text.data(), text.size()) != 0)
            std::fprintf(stderr, "voxra-saver: Data\\Scene.xml: %s; playing an empty scene\n",
                         scene.GetFileError().c_str());
    }
    scene.Start();
    GetLog().Write("All Data Was Loaded.");
}

void CSSWrapper::RunLoop()
{
    bool preview = command.runMode == kRunPreview;
    // A preview never creates a device; it only shows Preview.bmp.
    if (!preview) {
        PrepareDevice();
        overlays.LoadOverlayTextures();
        AfterOverlayTextures();
        LoadScene();
    }
    // Each second the timer moves the frame count into framesPerSecond.
    SetTimer(mainWindow, kFpsTimer, 1000);
    quit = false;
    lastTime = timeGetTime();
    if (preview)
        PaintPreview(mainWindow);
    using Clock = std::chrono::steady_clock;
    auto nextFrame = Clock::now();
    Msg msg;
    while (!quit) {
        if (preview) {
            // Nothing moves in the preview: sleep until a message or the timer.
            GetMessage(msg);
            DispatchMessage(msg);
            continue;
        }
        // Waiting messages are handled before any frame is drawn.
        if (PeekMessage(msg, true)) {
            TranslateMessage(msg);
            DispatchMessage(msg);
            continue;
        }
        if (settings.MaxFPS > 0) {
            auto now = Clock::now();
            if (now < nextFrame) {
                // The sleep is capped at 50 ms so messages are still handled while waiting.
                std::this_thread::sleep_for(std::min<Clock::duration>(nextFrame - now, std::chrono::milliseconds(50)));
                continue;
            }
            // With a MaxFPS of 60 the step is 16666 µs. Taking the maximum with now stops a stall
            // from being made up by a burst of frames. A MaxFPS of 0 or less means no limit.
            nextFrame = std::max(nextFrame + std::chrono::microseconds(1000000 / settings.MaxFPS), now);
        }
        FrameStep();
    }
}

void CSSWrapper::FrameStep()
{
    RenderDevice& d = GetRenderDevice();
    // Steps are counted even when the device is missing or lost, so a frame limit still ends the
    // run.
    ++frameSteps;
    if (command.frames > 0 && frameSteps >= uint64_t(command.frames))
        quit = true; // after this frame
    if (!d.HasDevice())
        return;
    uint32_t now = timeGetTime();
    // The elapsed time is in milliseconds and is taken before lastTime moves on.
    float elapsed = ElapsedSince(now, lastTime);
    lastTime = timeGetTime();
    HRESULT level = d.TestCooperativeLevel();
    // While the device is lost no frame is drawn, and the loop keeps trying.
    if (level == ERR_DEVICELOST)
        return;
    if (level == ERR_DEVICENOTRESET) {
        GetLog().Write("Device was lost.");
        GetLog().Write("Try to restore.");
        EngineServices& services = GetEngineServices();
        services.BeforeReset();
        services.ResetDevice(mainWindow);
        SetupRenderStates();
        services.AfterReset();
        services.Rebind(mainWindow);
        GetLog().Write("Restore state to complete.");
        GetLog().Write("%s", "");
        lastTime = now;
        return;
    }
    if (Failed(level))
        return;
    // The order matters: sound, texture animation, the scene, then the camera, and drawing last
    // with the updated state.
    float seconds = elapsed * 0.001f;
    // Streams are refilled (and their end callbacks run) once a frame.
    GetSoundSystem().Update();
    GetTextureManager().Animate(seconds);
    GetScene().Update(seconds);
    Update(seconds);
    Render();
    ++framesThisSecond;
}

void CSSWrapper::Update(float)
{
    // Looks one unit along the camera's direction, with +y up, in a left-handed view.
    Vector3 eye{SceneCamera.xc, SceneCamera.yc, SceneCamera.zc};
    Vector3 dir = SceneCameraDirection();
    Vector3 at{eye.x + dir.x, eye.y + dir.y, eye.z + dir.z};
    GetRenderDevice().SetView(MatrixLookAtLH(eye, at, Vector3{0.0f, 1.0f, 0.0f}));
}

void CSSWrapper::Render()
{
    RenderDevice& d = GetRenderDevice();
    d.Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
    d.BeginScene();
    // These states are set again every frame before the scene draws.
    d.SetRenderState(RS_LIGHTING, 0);
    d.SetRenderState(RS_ALPHABLENDENABLE, 0);
    d.SetRenderState(RS_ZENABLE, 1);
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    d.SetRenderState(RS_ALPHAREF, 5);
    GetScene().Render();
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // The overlays are drawn after the scene, using the local time.
    overlays.DrawOverlays(settings, framesPerSecond, local);
    d.EndScene();
    d.Present();
}

void CSSWrapper::Shutdown()
{
    // Runs once, whether it is called from an exit message, RunSaver or the destructor.
    if (shutDown)
        return;
    shutDown = true;
    quit = true;
    RenderDevice& d = GetRenderDevice();
    if (d.HasDevice()) {
        std::string error;
        // The snapshot needs the device, so it is written before anything is released.
        if (!command.snapshot.empty() && !WriteSnapshot(command.snapshot, error))
            Fail("cannot write the snapshot " + error);
        // The display's ramp back to neutral before the device goes.
        d.brightness = 100;
        d.ApplyBrightness();
        GetScene().Stop();
        GetScene().Clear();
    }
    OnShutdown();
    GetEngineServices().Shutdown();
    if (mainWindow)
        KillTimer(mainWindow, kFpsTimer);
    GetLog().Close();
}

void CSSWrapper::PaintPreview(Window* window)
{
    // Without Preview.bmp the preview is never painted.
    if (!previewPixels.empty())
        PaintPixels(window, 0, 0, previewPixels.data(), previewWidth, previewHeight);
}

LRESULT CSSWrapper::WindowProcedure(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    bool preview = command.runMode == kRunPreview;
    switch (message) {
    case WM_CREATE:
        if (preview) {
            // The picture is loaded when the window is created, so the first paint can show it.
            BmpImage image;
            if (ArchivedPicture(archive, "Data/Bitmap/Preview.bmp", image)) {
                previewPixels = BmpToArgb(image);
                previewWidth = image.width;
                previewHeight = image.height;
            }
        }
        return 0;
    case WM_PAINT:
        if (preview) {
            PaintPreview(window);
            return 0;
        }
        if (window != mainWindow) {
            // Monitors without the scene stay black.
            const uint32_t black = 0xFF000000u;
            // A single opaque black pixel is handed to PaintPixels.
            PaintPixels(window, 0, 0, &black, 1, 1);
            return 0;
        }
        break;
    case WM_DESTROY:
    case WM_CLOSE: quit = true; return 1;
    case WM_SETCURSOR:
        // Only a saver in its own windows hides the cursor.
        if (command.runMode == kRunSaver && !command.foreignWindow) {
            SetCursorVisible(false);
            return 1;
        }
        break;
    case WM_TIMER:
        if (wParam == kFpsTimer) {
            framesPerSecond = framesThisSecond;
            framesThisSecond = 0;
            // A window someone else made may go without telling us: then the run is over.
            if ((preview || command.foreignWindow) && !NativeWindowAlive(window)) {
                Shutdown();
                return 0;
            }
            if (preview)
                PaintPreview(window);
        }
        return 0;
    default:
        // All other messages go to the exit rules, which decide whether input ends the saver.
        if (exitRules.OnMessage(message, wParam, lParam)) {
            Shutdown();
            return 1;
        }
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

int SaverMain(int argc, char** argv)
{
    // argv[0] is dropped; with argc 0 the list is empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    SaverCommand command;
    std::string error;
    // XSCREENSAVER_WINDOW is passed to the parser, and a null pointer means it is unset. Bad
    // arguments exit with status 2 and print the usage.
    if (!ParseSaverArguments(args, std::getenv("XSCREENSAVER_WINDOW"), command, error)) {
        std::fprintf(stderr, "voxra-saver: %s\n%s", error.c_str(), SaverUsage().c_str());
        return 2;
    }
    if (command.help) {
        std::fputs(SaverUsage().c_str(), stdout);
        return 0;
    }
    ProgramOptions& options = GetProgramOptions();
    options.program = ProgramKind::Saver;
    options.headless = command.headless;
    // The snapshot path is checked before any window or device exists, so an unwritable path fails
    // early.
    if (!command.snapshot.empty() && !CanCreateFile(command.snapshot, error)) {
        std::fprintf(stderr, "voxra-saver: cannot write the snapshot %s\n", error.c_str());
        return 1;
    }
    bool draws = command.runMode == kRunPreview || command.runMode == kRunSaver || command.runMode == kRunTest;
    // Only the drawing modes open a display; --headless selects the offscreen backend.
    if (draws && !InitDisplay(command.headless ? DisplayBackend::Headless : DisplayBackend::Sdl)) {
        std::fprintf(stderr, "voxra-saver: no display could be opened: %s; use --headless to run offscreen\n",
                     DisplayError().c_str());
        return 1;
    }
    voxra::srand(static_cast<uint32_t>(std::time(nullptr)));
    RegisterBuiltinNodeTypes();
    int status = 0;
    {
        CSSWrapper saver(LoadMediaData());
        saver.CreateSaverWindow(command);
        status = saver.RunSaver();
    }
    ShutdownDisplay();
    return status;
}

} // namespace voxra

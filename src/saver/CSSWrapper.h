// The screensaver shell: reads its configuration from the archive carried by the executable,
// follows the command line (configure, preview, run, test, password), makes its windows, brings
// the device and services up, shows the loading screen, plays Data\Scene.xml and ends on the
// user's input through one close rule.
#pragma once
#include "archive/MediaArchive.h"
#include "platform/Window.h"
#include "saver/Bmp.h"
#include "saver/CommandLine.h"
#include "saver/ExitRules.h"
#include "saver/Overlays.h"
#include "saver/Settings.h"
#include "saver/SingleInstance.h"

#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

class CSSWrapper {
public:
    static constexpr const char* kWindowClass = "Voxra 3D Saver";
    static constexpr uintptr_t kFpsTimer = 7;

    // `archive`: the media archive to read (the program's own MediaData normally).
    explicit CSSWrapper(const MediaArchive& archive);
    virtual ~CSSWrapper();
    CSSWrapper(const CSSWrapper&) = delete;
    CSSWrapper& operator=(const CSSWrapper&) = delete;

    // Hooks for saver applications, in table order.
    virtual void AfterSettingsRead();
    virtual void AfterSettingsWritten();
    virtual void BeforeDefaults();
    virtual void BeforeCreateWindows();
    virtual void SetupRenderStates();
    virtual void ShowLoadingScreen();
    virtual void AfterOverlayTextures();
    virtual void Update(float seconds);
    virtual void Render();
    virtual void OnShutdown();

    // Reads the configuration files, checks that no other saver runs and, in the modes that
    // draw, makes the windows. False when the saver must not run; ExitStatus() then says how
    // the process ends (0 for another instance, 1 for a failure, with a line on stderr).
    bool CreateSaverWindow(const SaverCommand& command);
    // Runs the mode; returns the process's exit status.
    int RunSaver();
    // Lets go of the device and services and ends the loop. Safe to call again.
    void Shutdown();

    platform::LRESULT WindowProcedure(platform::Window* window, uint32_t message, platform::WPARAM wParam,
                                      platform::LPARAM lParam);

    // Takes the queue's messages and, outside preview, one frame step each turn, until quit.
    void RunLoop();
    void FrameStep();
    void ReadConfigFiles();
    void ShowConfigDialog();
    int ExitStatus() const { return exitStatus; }

    SaverCommand command;
    SaverConfig config;
    SaverSettings settings;
    DialogTexts texts;
    std::string regPath;
    MediaArchive archive;
    platform::Window* mainWindow = nullptr;
    std::vector<platform::Window*> windows;
    bool mayRun = false;
    bool quit = false;
    bool shutDown = false;
    ExitRules exitRules{kRunConfigure, true};
    uint32_t lastTime = 0;
    int framesThisSecond = 0;
    int framesPerSecond = 0;
    uint64_t frameSteps = 0;
    std::vector<uint32_t> previewPixels;
    int previewWidth = 0, previewHeight = 0;
    SaverOverlays overlays;

private:
    bool CreateWindows();
    void PrepareDevice();
    // The overall, music and effects volumes of the settings onto the sound system.
    void ApplySoundSettings();
    void LoadScene();
    void PaintPreview(platform::Window* window);
    void Fail(const std::string& message);

    InstanceLock lock;
    int exitStatus = 0;
};

// The live shell (the one the window procedure forwards to), or null.
CSSWrapper* GetSaver();

// The entry point's saver branch: parses the arguments, opens the display and runs the shell.
int SaverMain(int argc, char** argv);

} // namespace voxra

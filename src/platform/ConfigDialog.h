// The screensaver's configuration and About dialogs. The real one is GTK 3; without a screen a
// headless twin stands in. Both can be driven by a script (a test's clicks and choices), which
// the real dialog plays on its own widgets, so a script exercises the same handlers a user does.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace voxra::platform {

// What the controls show and edit. The shell fills it from its settings and reads it back.
struct DialogValues {
    int modeIndex = 0; // into DialogModel::modes
    bool useDesktop = true;
    int masterVolume = 100; // 1..100
    bool enableMusic = true;
    bool enableSfx = true;
    int gamma = 100; // 10..200
    int fsaaIndex = 0; // into DialogModel::fsaaLevels
    bool showFps = false;
    bool showTime = true;
    bool clock24h = false;
    bool exitOnMouseMove = true;
    int maxFps = 0; // 0..1000, 0 = no cap
    bool allMonitors = false;
    bool operator==(const DialogValues&) const = default;
};

struct DialogPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> argb; // top row first
};

struct DialogModel {
    std::map<std::string, std::string> captions; // by Text.txt key
    std::vector<std::string> modes;               // display-mode texts
    std::vector<std::string> fsaaLevels;          // multisample texts
    DialogValues values;
    DialogPicture settingsPicture, logo;
    // Restore Defaults: the values to show instead.
    std::function<DialogValues()> defaults;
    // The Visit button.
    std::function<void()> visit;
    // Steps separated by ";": "Name=value" sets a control (the names of DialogValues with an
    // upper-case first letter: ModeIndex, UseDesktop, MasterVolume, ...; 0/1 for check boxes),
    // "click=Visit", "click=About", "click=RestoreDef", then "ok" or "cancel". Empty: the user.
    std::string script;
};

enum class DialogResult { Ok, Cancel, Failed };

// Shows the dialog modally; on Ok, model.values holds the user's choices. Without a screen the
// headless twin plays the script (Cancel when there is none). `error` tells why it Failed.
DialogResult RunConfigDialog(DialogModel& model, std::string& error);

// The headless twin alone: plays the script on the values with the dialog's rules.
DialogResult RunScriptedConfigDialog(DialogModel& model, std::string& error);

// Applies one "Name=value" step to the values as the control would; false for an unknown
// name or a value out of the control's range.
bool SetDialogValue(DialogValues& values, const std::string& name, const std::string& value);

// Opens an http or https address with the desktop's URL handler (xdg-open found on PATH),
// passed as one argument, never through a shell. False, with the reason, for any other address
// or when the handler cannot be started.
bool OpenUrl(const std::string& url, std::string& error);

} // namespace voxra::platform

// When user input ends the saver. Every way out (keys, clicks, focus loss, the 66th mouse move,
// system commands, suspend) goes through one close request, so a password check, where there is
// one, cannot be skipped by any of them.
#pragma once
#include "platform/Window.h"

#include <cstdint>
#include <functional>

namespace voxra {

// Messages the shell reacts to that the platform layer does not name.
constexpr uint32_t kWmSysCommand = 0x0112;
constexpr uint32_t kWmPowerBroadcast = 0x0218;
constexpr platform::WPARAM kScNextWindow = 0xF040, kScPrevWindow = 0xF050, kScClose = 0xF060,
                           kScScreenSave = 0xF140;
constexpr platform::WPARAM kPbtApmSuspend = 4;

class ExitRules {
public:
    static constexpr int kMouseMoveBudget = 65;

    // runMode as SaverCommand; `foreign`: drawing into a window someone else owns, which ends
    // only when that window goes or we are told to stop, never on input.
    ExitRules(int32_t runMode, bool exitOnMouseMove, bool foreign = false);

    // Returns true when the message ends the saver (the caller then shuts down).
    bool OnMessage(uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam);

    // The one check every exit goes through. Null: no password is set.
    std::function<bool()> verifyPassword;

    int MouseMovesLeft() const { return mouseMoveBudget; }

private:
    // `space`: the request came from the space bar, the only one test mode takes.
    bool CloseRequest(bool space);

    int32_t runMode;
    bool exitOnMouseMove;
    bool foreign;
    int mouseMoveBudget = kMouseMoveBudget;
};

} // namespace voxra

// The exit rules.
#include "saver/ExitRules.h"
#include "saver/CommandLine.h"

namespace voxra {

using namespace platform;

ExitRules::ExitRules(int32_t mode, bool exitOnMove, bool foreignWindow)
    : runMode(mode), exitOnMouseMove(exitOnMove), foreign(foreignWindow)
{
}

bool ExitRules::CloseRequest(bool space)
{
    if (runMode == kRunTest)
        return space;
    if (runMode != kRunSaver || foreign)
        return false;
    return !verifyPassword || verifyPassword();
}

bool ExitRules::OnMessage(uint32_t message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return CloseRequest(message == WM_KEYDOWN && wParam == VK_SPACE);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: return CloseRequest(false);
    case WM_ACTIVATEAPP: return wParam == 0 && CloseRequest(false);
    // Our display reports focus per window; losing it is the application's deactivation.
    case WM_ACTIVATE: return wParam == WA_INACTIVE && CloseRequest(false);
    case WM_MOUSEMOVE:
        if (runMode == kRunPreview || !exitOnMouseMove)
            return false;
        // The budget is never refilled: the 66th move asks to close, and every one after it.
        if (mouseMoveBudget >= 0)
            --mouseMoveBudget;
        return mouseMoveBudget < 0 && CloseRequest(false);
    case kWmSysCommand:
        if (wParam == kScNextWindow || wParam == kScPrevWindow || wParam == kScClose || wParam == kScScreenSave)
            return CloseRequest(false);
        return false;
    case kWmPowerBroadcast: return wParam == kPbtApmSuspend && CloseRequest(false);
    default: return false;
    }
}

} // namespace voxra

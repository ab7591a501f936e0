// The headless display: no screen, no input. Windows exist only as records in the message
// queue, so tests and offscreen runs drive them by posting messages.
#include "platform/WindowInternal.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace voxra::platform {
namespace {

class HeadlessDisplay final : public Display {
public:
    bool Open(std::string&) override { return true; }
    void Close() override {}
    bool HasScreen() const override { return false; }
    bool CreateNative(Window&, uint32_t, bool, bool) override { return true; }
    void DestroyNative(Window&) override {}
    void Show(Window&) override {}
    void SetTitle(Window&) override {}
    void ReadClientSize(Window&) override {}
    void Place(Window&, bool) override {}
    void ApplyFullscreen(Window&) override {}
    void Pump() override {}

    bool Wait(uint32_t timeoutMs) override
    {
        // No input can arrive; only a timer can end the wait.
        if (timeoutMs == UINT32_MAX)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(timeoutMs, 50)));
        return true;
    }

    void ShowCursor(bool) override {}
};

} // namespace

std::unique_ptr<Display> MakeHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }

} // namespace voxra::platform

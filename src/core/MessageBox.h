// Modal message boxes. Every box is written to standard error first, because a saver or a
// headless run may have no screen to show it on; a display backend, when one runs, then shows
// it. Tests install a handler that records the box and picks the answer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace voxra {

namespace platform {
class Window;
}

enum MessageBoxFlags : uint32_t {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};

enum MessageBoxResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

int MessageBox(platform::Window* owner, const std::string& text, const std::string& caption, uint32_t flags);

using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, uint32_t flags)>;
// An empty handler restores the default behaviour.
void SetMessageBoxHandler(MessageBoxHandler handler);

// How a display shows a box; it returns the button pressed, or 0 when it could not show it.
// None is installed while no display runs: the box then answers with its default button.
using MessageBoxPresenter = int (*)(platform::Window* owner, const std::string& text, const std::string& caption,
                                    uint32_t flags);
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

} // namespace voxra

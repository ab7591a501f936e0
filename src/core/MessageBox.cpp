// Message boxes: always on standard error, then the test's handler or the display's presenter.
#include "core/MessageBox.h"

#include <cstdio>

namespace voxra {
namespace {

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

constinit MessageBoxPresenter presenter = nullptr;

// Only the low four bits hold the button set, so MB_YESNO | MB_ICONERROR (0x14) masks to 0x4 and
// answers IDYES; every other set answers IDOK.
int DefaultAnswer(uint32_t flags) { return (flags & 0xF) == MB_YESNO ? IDYES : IDOK; }

} // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

void SetMessageBoxPresenter(MessageBoxPresenter p) { presenter = p; }

int MessageBox(platform::Window* owner, const std::string& text, const std::string& caption, uint32_t flags)
{
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    // An installed handler answers in place of any presenter, so a test gets the box even while a
    // display runs.
    if (Handler())
        return Handler()(text, caption, flags);
    if (!presenter)
        return DefaultAnswer(flags);
    int pressed = presenter(owner, text, caption, flags);
    // A result of 0 or below means the presenter could not show the box, so the default button
    // answers.
    return pressed > 0 ? pressed : DefaultAnswer(flags);
}

} // namespace voxra

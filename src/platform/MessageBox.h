// Message boxes under the names the platform layer's callers use. The box itself (standard
// error, test handlers) lives in the base layer so that code below the platform can report;
// the display backend installs the presenter that shows it on screen.
#pragma once
#include "core/MessageBox.h"

namespace voxra::platform {

using voxra::MessageBox;
using voxra::MessageBoxHandler;
using voxra::SetMessageBoxHandler;
using voxra::MessageBoxFlags;
using voxra::MessageBoxResult;
using voxra::MB_OK;
using voxra::MB_OKCANCEL;
using voxra::MB_YESNO;
using voxra::MB_ICONERROR;
using voxra::MB_ICONQUESTION;
using voxra::MB_ICONWARNING;
using voxra::MB_ICONINFORMATION;
using voxra::IDOK;
using voxra::IDCANCEL;
using voxra::IDYES;
using voxra::IDNO;

// Shows a box in an SDL window; the SDL display backend installs it as the presenter.
int ShowSdlMessageBox(Window* owner, const std::string& text, const std::string& caption, uint32_t flags);

} // namespace voxra::platform

// The settings the user chose, kept as the registry kept them: DWORD values under a key path,
// here a small "Name=value" file below $XDG_CONFIG_HOME, replaced whole on every write.
#pragma once
#include "saver/Settings.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace voxra {

// The folder settings files live in: $XDG_CONFIG_HOME/voxra, or ~/.config/voxra when the
// variable is unset or not absolute. Empty when neither can be found.
std::string SettingsFolder();

// The file for a key path such as "Software\Voxra\3D Saver" ("\" and "/" separate parts):
// <folder>/<parts>.ini. False, with the reason, for a path that is empty, absolute, has a drive
// letter or a ".." part, or a part with a control character, so nothing lands outside the folder.
bool RegistryFilePath(const std::string& folder, const std::string& regPath, std::string& out, std::string& error);

// The key path the shell uses: the configured one when RegistryFilePath takes it, else the
// built-in one (`refused` receives why).
std::string ChooseRegPath(const std::string& configured, std::string& refused);

using RegistryValues = std::vector<std::pair<std::string, uint32_t>>;

// Reads every "Name=value" line (CRLF or LF; names compare without regard to letter case,
// values are unsigned decimal); malformed lines are skipped. A missing file is an empty key.
bool ReadRegistryValues(const std::string& path, RegistryValues& values, std::string& error);
RegistryValues ParseRegistryValues(const std::string& text);

// Booleans are 2 (true) and 1 (false); 0 or a missing value leaves the field, as does a missing
// or zero integer. GmCntrl gives only its low 8 bits. FSAA, MaxFPS and AllMonitors take any
// value that is present (FSAA 0 means none, and must be able to override a default).
void ApplyRegistryValues(const RegistryValues& values, SaverSettings& settings);

// The thirteen values in the order the dialog's OK writes them, then ours.
RegistryValues SettingsToRegistryValues(const SaverSettings& settings);

// Writes the values in their order, keeping any other value the file held after them; the file
// (and its folders) is created when missing and replaced only once complete.
bool WriteRegistryValues(const std::string& path, const RegistryValues& values, std::string& error);

// The two the shell calls: the key for `regPath` below SettingsFolder().
bool ReadRegistry(const std::string& regPath, SaverSettings& settings, std::string& error);
bool WriteRegistry(const std::string& regPath, const SaverSettings& settings, std::string& error);

} // namespace voxra

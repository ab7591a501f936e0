// settings.txt and Text.txt.
#include "saver/Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace voxra {

namespace {

// Trims spaces, tabs, CR and LF from both ends. A string made only of these becomes empty.
std::string Trim(std::string s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Compares ASCII only, folding A–Z to lower case.
bool SameNoCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// "%i": decimal, "0x" hex or leading-zero octal; text that is no number leaves the field.
void ReadInt(const std::string& value, int32_t& field)
{
    const char* s = value.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts "0x10" as 16 and "010" as 8. Text after the number is ignored, so "800x600"
    // reads as 800. An out-of-range value sets errno and leaves the field unchanged.
    long long v = std::strtoll(s, &end, 0);
    if (end == s || errno)
        return;
    field = int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Only "true", in any letter case, is true. "1", "yes" and an empty value are all false.
bool ReadBool(const std::string& value) { return SameNoCase(value, "true"); }

} // namespace

SaverSettings Sanitized(const SaverSettings& in)
{
    SaverSettings s = in;
    // A stored zero would read back as "unchanged" (see ApplyRegistryValues), and these lower
    // bounds keep each value clear of zero.
    s.Gamma = std::clamp(s.Gamma, 10, 200);
    // 1, not 0: a stored zero reads back as "unchanged".
    s.MasterVolume = std::clamp(s.MasterVolume, 1, 100);
    s.MusicVolume = std::clamp(s.MusicVolume, 0, 100);
    s.SoundVolume = std::clamp(s.SoundVolume, 0, 100);
    // Width and Height are reset together, so one bad value gives 800×600 and not a mixed mode.
    if (s.Width < 1 || s.Height < 1 || s.Width > 16384 || s.Height > 16384) {
        s.Width = 800;
        s.Height = 600;
    }
    // Any bit count other than 16 becomes 32.
    s.BitCount = s.BitCount == 16 ? 16 : 32;
    // Out-of-range FSAA, such as 1 or 17, is not clamped but set to 0, meaning none.
    if (s.FSAA < 2 || s.FSAA > 16)
        s.FSAA = 0;
    s.MaxFPS = std::clamp(s.MaxFPS, 0, 1000);
    return s;
}

std::string IniValue(const std::string& text, const char* section, const char* key, const char* fallback)
{
    bool inSection = false;
    size_t pos = 0;
    // Using <= reads a last line that has no newline. Empty text is read as one empty line.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // A header without "]" also ends the current section.
            inSection = close != std::string::npos && SameNoCase(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection)
            continue;
        size_t eq = line.find('=');
        // The first matching key in the section wins. A later header with the same name makes the
        // section's keys readable again.
        if (eq == std::string::npos || !SameNoCase(Trim(line.substr(0, eq)), key))
            continue;
        std::string value = line.substr(eq + 1);
        // The ";" cut happens before quotes are removed, so a ";" inside quotes still ends the
        // value.
        size_t semi = value.find(';');
        if (semi != std::string::npos)
            value.resize(semi);
        value = Trim(value);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (value.size() > kIniValueMax - 1)
            value.resize(kIniValueMax - 1);
        return value;
    }
    return fallback;
}

void ReadSettingsText(const std::string& text, SaverConfig& config)
{
    // The fallbacks here differ from SaverSettings' own defaults. For example, a missing
    // ExitOnMouseMove becomes false and a missing Music becomes false. ShowTime is not read at
    // all, so it keeps its value.
    SaverSettings& d = config.defaults;
    auto get = [&](const char* key, const char* fallback) { return IniValue(text, "settings", key, fallback); };
    d.ShowFPS = ReadBool(get("ShowFPS", "false"));
    d.ExitOnMouseMove = ReadBool(get("ExitOnMouseMove", "false"));
    ReadInt(get("MasterVolume", "100"), d.MasterVolume);
    ReadInt(get("MusicVolume", "100"), d.MusicVolume);
    ReadInt(get("SoundVolume", "100"), d.SoundVolume);
    d.EnableMusic = ReadBool(get("Music", "false"));
    d.EnableSFX = ReadBool(get("SFX", "false"));
    ReadInt(get("Width", "800"), d.Width);
    ReadInt(get("Height", "600"), d.Height);
    ReadInt(get("BitCount", "32"), d.BitCount);
    ReadInt(get("FSAA", "0"), d.FSAA);
    d.UseDesktopSettings = ReadBool(get("UseDktpSet", "false"));
    d.DigClock_24H = ReadBool(get("DigClock_24H", "false"));
    ReadInt(get("GammControl", "100"), d.Gamma);
    ReadInt(get("MaxFPS", "0"), d.MaxFPS);
    d.AllMonitors = ReadBool(get("AllMonitors", "false"));
    config.regPath = get("Reg_Path", kDefaultRegPath);
    // Cut to 511 characters, one less than kRegPathField.
    if (config.regPath.size() > kRegPathField - 1)
        config.regPath.resize(kRegPathField - 1);
    config.siteUrl = get("main_web_site_url", kDefaultSiteUrl);
}

const char* const kDialogTextKeys[] = {
    "OptionsCaption", "VideoModeSelection", "Bits", "UseDesktop", "SoundControl", "MasterVolume",
    "EnableMusic", "EnableSFX", "Graphics", "Gamma", "FullscreenAA", "AASamples", "AANone",
    "MiscOptions", "ShowFPS", "ShowTime", "style12h", "style24h", "ExitMouseMove", "Products",
    "Visitsite", "Visit", "About", "RestoreDef", "Ok", "Cancel", "AboutCaption", "AboutCredits",
    "AboutButton", "MaxFPS", "AllMonitors",
};
const size_t kDialogTextKeyCount = sizeof kDialogTextKeys / sizeof kDialogTextKeys[0];

DialogTexts::DialogTexts()
{
    for (size_t i = 0; i < kDialogTextKeyCount; ++i)
        texts[kDialogTextKeys[i]] = "voxra";
}

void DialogTexts::Read(const std::string& text)
{
    for (size_t i = 0; i < kDialogTextKeyCount; ++i) {
        // Each key scans the whole text once. A missing key becomes "text", replacing the "voxra"
        // set by the constructor.
        std::string v = IniValue(text, "DIALOG", kDialogTextKeys[i], "text");
        if (v.size() > kDialogTextField - 1)
            v.resize(kDialogTextField - 1);
        if (std::strcmp(kDialogTextKeys[i], "AboutCredits") == 0)
            std::replace(v.begin(), v.end(), '%', '\n');
        texts[kDialogTextKeys[i]] = v;
    }
}

const std::string& DialogTexts::Get(const std::string& key) const
{
    // Unknown keys get the same "voxra" as the constructor's starting value. Returning a reference
    // to a static string keeps it valid after the call.
    static const std::string none = "voxra";
    auto it = texts.find(key);
    return it == texts.end() ? none : it->second;
}

} // namespace voxra

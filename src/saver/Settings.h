// The saver's settings record and its two text files from the media archive: settings.txt
// (the defaults) and Text.txt (the dialog's captions), both INI-style.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace voxra {

struct SaverSettings {
    bool ShowFPS = false;
    bool ExitOnMouseMove = true;
    bool ShowTime = true;
    int32_t MasterVolume = 100;
    int32_t MusicVolume = 100;
    int32_t SoundVolume = 100;
    bool EnableMusic = true;
    bool EnableSFX = true;
    int32_t Width = 800;
    int32_t Height = 600;
    int32_t BitCount = 32;
    int32_t FSAA = 0;
    bool UseDesktopSettings = true;
    bool DigClock_24H = false;
    int32_t Gamma = 100;
    // Ours, both opt-in: frames a second at most (0 = no cap), and the scene on every monitor
    // instead of black on all but the first.
    int32_t MaxFPS = 0;
    bool AllMonitors = false;

    bool operator==(const SaverSettings&) const = default;
};

// The values clamped to what the shell can use (gamma 10..200, the overall volume 1..100 and
// the others 0..100, a positive
// mode, a known bit count, a frame cap of at most 1000).
SaverSettings Sanitized(const SaverSettings& s);

constexpr size_t kRegPathField = 512;
constexpr size_t kDialogTextField = 256;
constexpr size_t kIniValueMax = 1024;
constexpr const char* kDefaultRegPath = "Software\\Voxra\\3D Saver";
constexpr const char* kDefaultSiteUrl = "https://voxra.example.org/";

// One value of an INI text: the section and key compare without regard to letter case; the
// value is trimmed, loses a pair of surrounding quotes and whatever follows ";", and is cut to
// kIniValueMax - 1 characters. `fallback` when the section or key is absent.
std::string IniValue(const std::string& text, const char* section, const char* key, const char* fallback);

struct SaverConfig {
    SaverSettings defaults;
    std::string regPath = kDefaultRegPath;
    std::string siteUrl = kDefaultSiteUrl;
};

// settings.txt over the built-in defaults (a missing file leaves them; a missing key takes the
// file's own default). Reg_Path is cut to its field.
void ReadSettingsText(const std::string& text, SaverConfig& config);

// The captions: every key the dialog uses starts as "voxra"; with a Text.txt each reads its
// key, "text" when missing, cut to 255 characters. "%" in AboutCredits becomes a line break.
class DialogTexts {
public:
    DialogTexts();
    void Read(const std::string& text);
    const std::string& Get(const std::string& key) const;
    const std::map<std::string, std::string>& All() const { return texts; }

private:
    std::map<std::string, std::string> texts;
};

// The keys of Text.txt the dialog uses.
extern const char* const kDialogTextKeys[];
extern const size_t kDialogTextKeyCount;

} // namespace voxra

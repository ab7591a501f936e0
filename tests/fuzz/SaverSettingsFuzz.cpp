// libFuzzer target over the saver's text readers: settings.txt, Text.txt (INI) and the stored
// values file. Whatever they read stays within its fields, and stored values read back as
// written.
#include "saver/Registry.h"
#include "saver/Settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace voxra;
    std::string text(reinterpret_cast<const char*>(data), size);
    SaverConfig config;
    ReadSettingsText(text, config);
    if (config.regPath.size() >= kRegPathField || config.siteUrl.size() >= kIniValueMax)
        __builtin_trap();
    std::string path, error, refused;
    if (RegistryFilePath("/cfg", config.regPath, path, error) &&
        (path.compare(0, 5, "/cfg/") != 0 || path.find("/../") != std::string::npos))
        __builtin_trap();
    ChooseRegPath(config.regPath, refused);

    DialogTexts texts;
    texts.Read(text);
    for (const auto& [key, value] : texts.All())
        if (value.size() >= kDialogTextField)
            __builtin_trap();

    RegistryValues values = ParseRegistryValues(text);
    SaverSettings s = config.defaults;
    ApplyRegistryValues(values, s);
    SaverSettings clean = Sanitized(s);
    if (clean.Gamma < 10 || clean.Gamma > 200 || clean.MaxFPS < 0 || clean.MaxFPS > 1000)
        __builtin_trap();
    // The values written for a record read back into the same record.
    std::string written;
    for (const auto& [name, value] : SettingsToRegistryValues(clean))
        written += name + "=" + std::to_string(value) + "\r\n";
    // Over any earlier record: the defaults, and one where every stored field differs from them.
    SaverSettings other;
    other.ShowFPS = other.DigClock_24H = other.AllMonitors = true;
    other.ShowTime = other.ExitOnMouseMove = other.UseDesktopSettings = other.EnableMusic = other.EnableSFX = false;
    other.Gamma = 77;
    other.MasterVolume = 33;
    other.Width = 1234;
    other.Height = 567;
    other.BitCount = 16;
    other.FSAA = 8;
    other.MaxFPS = 99;
    for (SaverSettings back : {SaverSettings{}, other}) {
        ApplyRegistryValues(ParseRegistryValues(written), back);
        back.MusicVolume = clean.MusicVolume; // not stored: the file's value stays
        back.SoundVolume = clean.SoundVolume;
        if (!(back == clean))
            __builtin_trap();
    }
    return 0;
}

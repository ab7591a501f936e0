// The settings file that stands in for the registry key.
#include "saver/Registry.h"
#include "core/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace voxra {

namespace {

// Compares ASCII only: A–Z fold to lower case, and every other byte must match exactly.
bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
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

// A linear search that returns the first name matching in any letter case. After
// ParseRegistryValues has merged repeated names, there is at most one match.
const uint32_t* Find(const RegistryValues& values, const char* name)
{
    for (const auto& [n, v] : values)
        if (SameNoCase(n, name))
            return &v;
    return nullptr;
}

// Creates every prefix of the path that ends before a slash, skipping the leading "/" at index 0.
// For "/h/.config/voxra/A/B.ini" it makes /h, /h/.config, /h/.config/voxra and /h/.config/voxra/A.
// A folder that already exists is not an error.
bool MakeFolders(const std::string& path, std::string& error)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = part + ": cannot create the folder: " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace

std::string SettingsFolder()
{
    // XDG_CONFIG_HOME counts only when it is an absolute path.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/voxra";
    const char* home = std::getenv("HOME");
    // A relative or missing HOME falls back to the home folder in the password entry for the real
    // user id.
    std::string h = home && home[0] == '/' ? home : "";
    if (h.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
            h = pw->pw_dir;
    return h.empty() ? std::string() : h + "/.config/voxra";
}

bool RegistryFilePath(const std::string& folder, const std::string& regPath, std::string& out, std::string& error)
{
    out.clear();
    if (folder.empty()) {
        error = "no configuration folder: neither XDG_CONFIG_HOME nor HOME is set";
        return false;
    }
    // A first character of "\" or "/" and a second character of ":" (a drive letter) are both
    // refused as absolute.
    if (regPath.empty() || regPath[0] == '\\' || regPath[0] == '/' ||
        (regPath.size() >= 2 && regPath[1] == ':')) {
        error = "Reg_Path \"" + regPath + "\" is empty or absolute";
        return false;
    }
    std::string joined;
    size_t start = 0;
    // Using <= also reads the part after the last separator, including an empty one. When no
    // separator is left, start jumps past the end to stop the loop. For example,
    // "Software\Voxra\3D Saver" yields the parts Software, Voxra and "3D Saver", and the result is
    // <folder>/Software/Voxra/3D Saver.ini.
    while (start <= regPath.size()) {
        size_t end = regPath.find_first_of("\\/", start);
        std::string part = regPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? regPath.size() + 1 : end + 1;
        // Doubled or trailing separators and "." parts are dropped, so "A//./B\" joins as "/A/B".
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            error = "Reg_Path \"" + regPath + "\" leaves the configuration folder";
            return false;
        }
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                error = "Reg_Path holds a control character";
                return false;
            }
        joined += '/' + part;
    }
    // A path made only of separators or "." parts has nothing left to name a file.
    if (joined.empty()) {
        error = "Reg_Path \"" + regPath + "\" names no key";
        return false;
    }
    out = folder + joined + ".ini";
    return true;
}

std::string ChooseRegPath(const std::string& configured, std::string& refused)
{
    refused.clear();
    std::string path;
    // The root "/" is given only to make RegistryFilePath validate the path; the joined result is
    // not used.
    if (RegistryFilePath("/", configured, path, refused))
        return configured;
    return kDefaultRegPath;
}

RegistryValues ParseRegistryValues(const std::string& text)
{
    RegistryValues values;
    std::unordered_map<std::string, size_t> index;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        // Removing the CR lets CRLF and LF files read the same way.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t eq = line.find('=');
        // Skips lines with no "=", an empty name or an empty value.
        if (eq == 0 || eq == std::string::npos || eq + 1 == line.size())
            continue;
        const char* v = line.c_str() + eq + 1;
        char* end = nullptr;
        errno = 0;
        unsigned long long n = std::strtoull(v, &end, 10);
        // The value must begin with a digit, which rules out the leading space and sign that
        // strtoull would accept. It must be digits to the end of the line, must not overflow, and
        // must fit in 32 bits. So "Width=1024" is kept, while "Width= 5" and "Width=12px" are
        // skipped.
        if (*v < '0' || *v > '9' || *end || errno || n > UINT32_MAX)
            continue;
        std::string name = line.substr(0, eq);
        // A name seen before (in any letter case) keeps its place and takes the later value.
        std::string key = name;
        for (char& ch : key)
            if (ch >= 'A' && ch <= 'Z')
                ch = char(ch - 'A' + 'a');
        // The first spelling of a name stays in the list; later spellings only replace its value.
        auto [it, added] = index.emplace(std::move(key), values.size());
        if (added)
            values.emplace_back(std::move(name), uint32_t(n));
        else
            values[it->second].second = uint32_t(n);
    }
    return values;
}

bool ReadRegistryValues(const std::string& path, RegistryValues& values, std::string& error)
{
    values.clear();
    struct stat st {};
    // Only a missing file counts as an empty key. Any other stat failure falls through, and
    // ReadWholeFile reports it.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    std::vector<uint8_t> bytes;
    // At most 1 MiB is read, and only from a regular file.
    if (!ReadWholeFile(path, bytes, error, {.maxBytes = 1 << 20, .regularOnly = true}))
        return false;
    values = ParseRegistryValues(std::string(bytes.begin(), bytes.end()));
    return true;
}

void ApplyRegistryValues(const RegistryValues& values, SaverSettings& s)
{
    // Values 2 and 1 are the only ones that change a flag. 0 or any other number leaves the field
    // as it was.
    auto flag = [&](const char* name, bool& field) {
        if (const uint32_t* v = Find(values, name)) {
            if (*v == 2)
                field = true;
            else if (*v == 1)
                field = false;
        }
    };
    // A stored 0 means "unchanged" for these fields. Otherwise the value is masked and converted
    // to int32_t, so values above INT32_MAX come out negative.
    auto number = [&](const char* name, int32_t& field, uint32_t mask = 0xFFFFFFFFu) {
        if (const uint32_t* v = Find(values, name); v && *v != 0)
            field = int32_t(*v & mask);
    };
    flag("ShowFPS", s.ShowFPS);
    flag("DigClock_24H", s.DigClock_24H);
    // Only the low byte of GmCntrl is used, so 300 reads as 44. Values up to 255, which covers
    // Sanitized's 10..200, read back unchanged.
    number("GmCntrl", s.Gamma, 0xFF);
    flag("ShowTime", s.ShowTime);
    flag("ExitOnMouseMove", s.ExitOnMouseMove);
    // The record's MasterVolume lives under the name "MusicVolume". SettingsToRegistryValues
    // writes it under the same name.
    number("MusicVolume", s.MasterVolume);
    flag("UseDesktopSettings", s.UseDesktopSettings);
    flag("EnableMusic", s.EnableMusic);
    flag("EnableSFX", s.EnableSFX);
    number("Height", s.Height);
    number("Width", s.Width);
    number("BitCount", s.BitCount);
    // FSAA 0 is a choice ("none"), not a missing value: read as written, or a default with
    // multisampling could never be turned off.
    if (const uint32_t* v = Find(values, "FSAA"))
        s.FSAA = int32_t(std::min<uint32_t>(*v, 16));
    // MaxFPS is taken even when 0, which means no cap, and is capped at 1000.
    if (const uint32_t* v = Find(values, "MaxFPS"))
        s.MaxFPS = int32_t(std::min<uint32_t>(*v, 1000));
    flag("AllMonitors", s.AllMonitors);
}

RegistryValues SettingsToRegistryValues(const SaverSettings& s)
{
    // Booleans are stored as 2 and 1 so that 0 never appears and can keep its meaning of
    // "unchanged" on reading.
    auto b = [](bool v) { return uint32_t(v ? 2 : 1); };
    auto u = [](int32_t v) { return uint32_t(v); };
    return {
        {"ShowFPS", b(s.ShowFPS)},
        {"DigClock_24H", b(s.DigClock_24H)},
        {"ShowTime", b(s.ShowTime)},
        {"ExitOnMouseMove", b(s.ExitOnMouseMove)},
        {"UseDesktopSettings", b(s.UseDesktopSettings)},
        {"EnableMusic", b(s.EnableMusic)},
        {"EnableSFX", b(s.EnableSFX)},
        {"GmCntrl", u(s.Gamma)},
        {"Height", u(s.Height)},
        {"Width", u(s.Width)},
        {"BitCount", u(s.BitCount)},
        {"FSAA", u(s.FSAA)},
        {"MusicVolume", u(s.MasterVolume)},
        {"MaxFPS", u(s.MaxFPS)},
        {"AllMonitors", b(s.AllMonitors)},
    };
}

bool WriteRegistryValues(const std::string& path, const RegistryValues& values, std::string& error)
{
    RegistryValues old;
    std::string readError;
    // Any read error is ignored; the old values then count as none.
    ReadRegistryValues(path, old, readError); // an unreadable old file is replaced
    std::string text;
    for (const auto& [name, value] : values)
        text += name + "=" + std::to_string(value) + "\r\n";
    // Values in the old file that this write does not set are kept after the new ones, with their
    // old spelling and value.
    for (const auto& [name, value] : old)
        if (!Find(values, name.c_str()))
            text += name + "=" + std::to_string(value) + "\r\n";
    if (!MakeFolders(path, error))
        return false;
    return WriteFileReplacing(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

bool ReadRegistry(const std::string& regPath, SaverSettings& settings, std::string& error)
{
    std::string path;
    RegistryValues values;
    // On any failure, settings is left untouched and error says why.
    if (!RegistryFilePath(SettingsFolder(), regPath, path, error) || !ReadRegistryValues(path, values, error))
        return false;
    ApplyRegistryValues(values, settings);
    return true;
}

bool WriteRegistry(const std::string& regPath, const SaverSettings& settings, std::string& error)
{
    std::string path;
    return RegistryFilePath(SettingsFolder(), regPath, path, error) &&
           WriteRegistryValues(path, SettingsToRegistryValues(settings), error);
}

} // namespace voxra

// The dialog parts shared by the GTK dialog and its headless twin, and the URL opener.
#include "platform/ConfigDialog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace voxra::platform {

namespace {

// Accepts only text that strtol consumes to its end as a decimal number in lo..hi, and leaves out
// unchanged on failure. With lo 0 and hi 1, "1" gives 1, while "1x" fails because end points at
// 'x', "" fails, and "2" fails the range check. Leading whitespace and a sign are still taken, as
// strtol allows them.
bool ParseNumber(const std::string& text, int lo, int hi, int& out)
{
    char* end = nullptr;
    // errno is cleared first so a nonzero value afterwards can only be an ERANGE from this strtol
    // call.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || v < lo || v > hi)
        return false;
    out = int(v);
    return true;
}

} // namespace

// Looks the name up first among the 0/1 flags, then among the bounded integers. It returns false,
// leaving v untouched, for an unknown name or a value that ParseNumber rejects. For example,
// "Gamma" with "5" fails because Gamma's range is 10..200.
bool SetDialogValue(DialogValues& v, const std::string& name, const std::string& value)
{
    int n = 0;
    struct Flag {
        const char* name;
        bool DialogValues::*field;
    } flags[] = {
        {"UseDesktop", &DialogValues::useDesktop},   {"EnableMusic", &DialogValues::enableMusic},
        {"EnableSfx", &DialogValues::enableSfx},     {"ShowFps", &DialogValues::showFps},
        {"ShowTime", &DialogValues::showTime},       {"Clock24h", &DialogValues::clock24h},
        {"ExitOnMouseMove", &DialogValues::exitOnMouseMove}, {"AllMonitors", &DialogValues::allMonitors},
    };
    for (const Flag& f : flags)
        if (name == f.name) {
            if (!ParseNumber(value, 0, 1, n))
                return false;
            // The member pointer from the matched row picks which bool of v is written, so adding
            // a flag needs only a table row.
            v.*f.field = n != 0;
            return true;
        }
    struct Number {
        const char* name;
        int DialogValues::*field;
        int lo, hi;
    } numbers[] = {
        {"ModeIndex", &DialogValues::modeIndex, 0, 1 << 16}, {"MasterVolume", &DialogValues::masterVolume, 1, 100},
        {"Gamma", &DialogValues::gamma, 10, 200},            {"FsaaIndex", &DialogValues::fsaaIndex, 0, 16},
        {"MaxFps", &DialogValues::maxFps, 0, 1000},
    };
    for (const Number& f : numbers)
        if (name == f.name) {
            if (!ParseNumber(value, f.lo, f.hi, n))
                return false;
            v.*f.field = n;
            return true;
        }
    return false;
}

// Runs a ';'-separated script against a copy of the values, so only an "ok" step writes back to
// model.values. "Gamma=120;MaxFps=60;ok" sets both values and returns Ok. The first bad step stops
// the script with Failed and an error text.
DialogResult RunScriptedConfigDialog(DialogModel& model, std::string& error)
{
    DialogValues values = model.values;
    std::string script = model.script;
    size_t pos = 0;
    // The <= lets the text after the last ';' run as a step. When no ';' remains, pos becomes
    // size()+1 to end the loop. An empty script runs one empty step, skips it and returns Cancel.
    while (pos <= script.size()) {
        size_t end = script.find(';', pos);
        std::string step = script.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? script.size() + 1 : end + 1;
        if (step.empty())
            continue;
        if (step == "ok") {
            // A mode index past the mode list falls back to 0, but only when the list has entries;
            // with no modes the index is kept as set.
            if (values.modeIndex >= int(model.modes.size()) && !model.modes.empty())
                values.modeIndex = 0;
            model.values = values;
            return DialogResult::Ok;
        }
        if (step == "cancel")
            return DialogResult::Cancel;
        size_t eq = step.find('=');
        // A step without '=' has the whole step as its name and an empty value, so it reaches
        // SetDialogValue, which rejects it.
        std::string name = step.substr(0, eq), value = eq == std::string::npos ? "" : step.substr(eq + 1);
        if (name == "click") {
            // "About" is accepted and does nothing. "Visit" and "RestoreDef" are also accepted
            // silently when their callbacks are not set. Any other button name fails the script.
            if (value == "Visit" && model.visit)
                model.visit();
            else if (value == "RestoreDef" && model.defaults)
                values = model.defaults();
            else if (value != "About" && value != "Visit" && value != "RestoreDef") {
                error = "dialog script: no button " + value;
                return DialogResult::Failed;
            }
            continue;
        }
        if (!SetDialogValue(values, name, value)) {
            error = "dialog script: cannot set " + step;
            return DialogResult::Failed;
        }
    }
    // A script that ends without OK is a user who closed the window.
    return DialogResult::Cancel;
}

// Hands an http or https address to xdg-open in a child process and returns without waiting for
// it. It returns false with a message if the scheme, a control character or the spawn is refused.
bool OpenUrl(const std::string& url, std::string& error)
{
    auto startsNoCase = [&](const char* prefix) {
        size_t n = std::strlen(prefix);
        return url.size() > n && strncasecmp(url.c_str(), prefix, n) == 0;
    };
    if (!startsNoCase("http://") && !startsNoCase("https://")) {
        error = "only http and https addresses are opened, not \"" + url + "\"";
        return false;
    }
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) {
            error = "the address holds a control character";
            return false;
        }
    // Both are writable buffers because posix_spawnp's argv takes char*. arg is a copy so url
    // stays const.
    char program[] = "xdg-open";
    std::string arg = url;
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for the program and passes this process's environment. It reports
    // failure through its return value, not errno, which is why rc goes to strerror.
    int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        error = std::string("cannot start xdg-open: ") + std::strerror(rc);
        return false;
    }
    // The handler may stay until the browser it started ends; it is reaped off the dialog's thread.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

} // namespace voxra::platform

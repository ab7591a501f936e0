// The process log.
#include "core/Log.h"
#include "core/MessageBox.h"

#include <cstdarg>

namespace voxra {

Log& GetLog()
{
    // Constructed on the first call and destroyed at exit, when its destructor writes "Log
    // finished" and closes the file.
    static Log log;
    return log;
}

Log::~Log() { Close(); }

void Log::Open(const char* fileName)
{
    if (!enabled)
        return;
    // Reopening closes the current file first, so that file also gets its "Log finished" line.
    if (open)
        Close();
    file = std::fopen(fileName, "wb");
    if (!file) {
        MessageBox(nullptr, "Warning", "Cant create log  file", MB_OK);
        open = false;
        return;
    }
    open = true;
    Write("Log started");
    // Follows the first line with an empty one.
    Write("%s", "");
}

void Log::Write(const char* format, ...)
{
    if (!enabled || !open || !file)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, kMaxMessage + 1, format, args);
    va_end(args);
    // Text files the system writes end their lines with CRLF, the log included.
    std::fprintf(file, "%s\r\n", buffer);
}

void Log::Close()
{
    if (!enabled || !open)
        return;
    Write("Log finished");
    std::fclose(file);
    file = nullptr;
    open = false;
}

} // namespace voxra

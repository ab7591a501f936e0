// The text log: "Log started", one formatted line per event (no timestamp, no level), "Log
// finished". Lines are not flushed one by one; the file reaches the disk when the stream's
// buffer fills or the log is closed.
#pragma once
#include <cstdio>

namespace voxra {

class Log {
public:
    static constexpr int kBufferSize = 16384;
    static constexpr int kMaxMessage = 16380; // longer messages are cut here

    ~Log();
    // Truncates or creates the file when enabled. Failure shows "Warning" / "Cant create log
    // file" and leaves the log closed.
    void Open(const char* fileName);
    // printf-style; writes the message and a newline when enabled and open.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "Log finished" and close, once.
    void Close();

    bool IsOpen() const { return open; }
    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

private:
    std::FILE* file = nullptr;
    char buffer[kBufferSize] = {};
    bool open = false;
    bool enabled = true;
};

// The process's log.
Log& GetLog();

} // namespace voxra

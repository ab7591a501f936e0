// The one whole-file reader.
#include "core/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voxra {

// Reads into a buffer sized from fstat and grown by doubling, retrying reads interrupted by
// signals, until read returns 0 or the size cap is passed.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error,
                   const FileReadOptions& options, uint32_t* mode)
{
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat s {};
    if (::fstat(fd, &s) != 0 || S_ISDIR(s.st_mode) || (options.regularOnly && !S_ISREG(s.st_mode))) {
        // If fstat itself fails, s stays zeroed and the message says "not a regular file".
        error = path + (S_ISDIR(s.st_mode) ? ": is a folder" : ": not a regular file");
        ::close(fd);
        return false;
    }
    // Regular files over the cap are refused before any read; other kinds are caught by the cap
    // inside the loop.
    if (S_ISREG(s.st_mode) && static_cast<uint64_t>(s.st_size) > options.maxBytes) {
        error = path + ": larger than " + std::to_string(options.maxBytes) + " bytes";
        ::close(fd);
        return false;
    }
    // The size is a hint only: the file may change while it is read, and devices report 0.
    size_t capacity = S_ISREG(s.st_mode) ? static_cast<size_t>(s.st_size) + 1 : 65536;
    bool ok = true;
    for (;;) {
        // Capacity starts one byte past the reported size, so the read that returns 0 needs no
        // growth: a 100-byte file gets capacity 101, reads 100, then asks for 1 and gets end of
        // file.
        if (out.size() == capacity)
            capacity = capacity * 2;
        size_t done = out.size();
        // One byte past the cap is asked for, so a file of exactly maxBytes is told from a larger one.
        size_t room = options.maxBytes - done;
        // With maxBytes 10 and a 20-byte file, at most 11 bytes are requested, 11 arrive and the
        // size test below fails; the SIZE_MAX case keeps room + 1 from wrapping to zero.
        size_t want = std::min(capacity - done, room == SIZE_MAX ? room : room + 1);
        out.resize(done + want);
        ssize_t n = ::read(fd, out.data() + done, want);
        if (n < 0 && errno == EINTR) {
            out.resize(done);
            continue;
        }
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        out.resize(done + static_cast<size_t>(n));
        if (n == 0)
            break;
        if (out.size() > options.maxBytes) {
            error = path + ": larger than " + std::to_string(options.maxBytes) + " bytes";
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok) {
        out.clear();
        return false;
    }
    if (mode)
        *mode = static_cast<uint32_t>(s.st_mode);
    return true;
}

std::string WriteTemporaryBeside(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::string name = path + ".XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return {};
    }
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    errno = 0;
    // mkstemp creates the file as 0600; this widens it to what an ordinary create would give under
    // the current umask. errno is cleared so that a failure setting no errno reports "write
    // failed".
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as failure, so the loop cannot spin.
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    // The data is synced before closing, so the later rename never exposes a file whose bytes are
    // not yet on disk.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        error = errno ? std::strerror(errno) : "write failed";
        ::unlink(name.c_str());
        return {};
    }
    return name;
}

bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::string temporary = WriteTemporaryBeside(path, bytes, error);
    if (temporary.empty())
        return false;
    // The temporary lies in the same folder as path, so rename replaces path in one step; on
    // failure the temporary is removed and path is left as it was.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace voxra

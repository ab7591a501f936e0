// The instance lock.
#include "saver/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace voxra {

std::string InstanceLockPath()
{
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run && run[0] == '/')
        return std::string(run) + "/voxra-saver.lock";
    return "/tmp/voxra-saver-" + std::to_string(::getuid()) + ".lock";
}

InstanceLock::~InstanceLock() { Release(); }

// The path comes from InstanceLockPath, which prefers XDG_RUNTIME_DIR and otherwise uses a per-uid
// file in /tmp.
InstanceLock::Result InstanceLock::Acquire(std::string& error) { return AcquirePath(InstanceLockPath(), error); }

InstanceLock::Result InstanceLock::AcquirePath(const std::string& path, std::string& error)
{
    // Any lock this object already holds is dropped first, so calling this twice holds only the
    // newest file.
    Release();
    // O_NOFOLLOW: in a shared /tmp another user could plant a link to a file of ours.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return Failed;
    }
    // Non-blocking, so a lock held by another process returns at once as EWOULDBLOCK.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Acquired;
    // errno is saved before close, which could overwrite it.
    int e = errno;
    ::close(fd);
    fd = -1;
    if (e == EWOULDBLOCK)
        return HeldElsewhere;
    error = path + ": " + std::strerror(e);
    return Failed;
}

// Can be called any number of times. Closing the descriptor ends the flock.
void InstanceLock::Release()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace voxra

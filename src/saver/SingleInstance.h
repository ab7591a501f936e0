// One saver at a time: an flock on a file in the user's runtime folder, held for the life of
// the process and let go by the kernel however the process ends.
#pragma once
#include <string>

namespace voxra {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum Result { Acquired, HeldElsewhere, Failed };
    // $XDG_RUNTIME_DIR/voxra-saver.lock, or /tmp/voxra-saver-<uid>.lock without the variable.
    Result Acquire(std::string& error);
    Result AcquirePath(const std::string& path, std::string& error);
    void Release();

private:
    int fd = -1;
};

std::string InstanceLockPath();

} // namespace voxra

#include "SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace {

std::string TempLockFilePath(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = (tmp && *tmp) ? tmp : "/tmp";
    return base + "/" + name + "-" + std::to_string(getuid());
}

}  // namespace

std::string SingleInstanceLock::LockFilePath(const std::string& name) {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir && *runtimeDir) return std::string(runtimeDir) + "/" + name;
    return TempLockFilePath(name);
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

bool SingleInstanceLock::Acquire(const std::string& name) {
    Release();
    constexpr int kFlags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    int fd = open(LockFilePath(name).c_str(), kFlags, 0600);
    // A runtime folder that is set but gone (a stale session's) would otherwise keep the program
    // from ever starting; every start falls back alike, so they still exclude each other.
    if (fd < 0) fd = open(TempLockFilePath(name).c_str(), kFlags, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_hLockFile = fd;
    return true;
}

void SingleInstanceLock::Release() {
    if (m_hLockFile >= 0) {
        close(m_hLockFile);  // closing the descriptor drops the flock
        m_hLockFile = -1;
    }
}

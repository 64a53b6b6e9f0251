// One running instance per user: an exclusive flock on a file named after the lock in
// $XDG_RUNTIME_DIR (else, or when the file cannot be made there, in the temp folder, suffixed with
// the user id). The lock is held for the
// life of this object, and the system releases it when the process dies.
#pragma once

#include <string>

class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this process now holds the lock `name`; false when another process holds it or
    // no lock file can be opened.
    bool Acquire(const std::string& name);
    void Release();

    // The file that stands for the lock `name`, unless it cannot be made.
    static std::string LockFilePath(const std::string& name);

private:
    int m_hLockFile = -1;
};

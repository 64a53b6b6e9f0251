// SIGTERM and SIGINT as a readable pipe (the self-pipe trick), so that the user-interface thread
// ends the client through its one clean shutdown path instead of dying inside a store operation.
// Linux sessions send SIGTERM at logout; Ctrl+C sends SIGINT.
#pragma once

#include <csignal>

class TerminationSignals {
public:
    // Installs the handlers. When the pipe or a handler cannot be set up, IsActive() is false and
    // the signals keep their previous handling. At most one object at a time; main thread only.
    TerminationSignals();
    // Puts the previous handlers back and closes the pipe.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool IsActive() const { return m_hReadFd >= 0; }
    // Becomes readable when a signal arrived; owned by this object. -1 when not active.
    int ReadFd() const { return m_hReadFd; }
    // Empties the pipe; true when at least one signal had arrived since the last call.
    bool TakePending();

private:
    int m_hReadFd = -1;
    int m_hWriteFd = -1;
    struct sigaction m_oldTerm {};
    struct sigaction m_oldInt {};
    bool m_bInstalled = false;
};

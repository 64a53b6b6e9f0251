/*
 * Turns SIGTERM and SIGINT into bytes on a non-blocking pipe, so the event loop can notice them
 * through a socket notifier. The handler writes one byte per signal to the write end, which is
 * held in an atomic global. TakePending drains the read end. The constructor installs both
 * handlers or neither, and the destructor restores the previous actions before closing the pipe.
 */
#include "TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// The write end for the handler; -1 while no TerminationSignals is active.
std::atomic<int> g_signalWriteFd{-1};

void OnTerminationSignal(int signal) {
    // write can change errno, and the interrupted code must not see that change.
    const int savedErrno = errno;
    const int fd = g_signalWriteFd.load();
    if (fd >= 0) {
        const char byte = static_cast<char>(signal);
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);  // full pipe: one is enough
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_hReadFd = fds[0];
    m_hWriteFd = fds[1];
    g_signalWriteFd.store(m_hWriteFd);

    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    const bool term = sigaction(SIGTERM, &action, &m_oldTerm) == 0;
    const bool interrupt = term && sigaction(SIGINT, &action, &m_oldInt) == 0;
    if (interrupt) {
        m_bInstalled = true;
        return;
    }
    if (term) sigaction(SIGTERM, &m_oldTerm, nullptr);
    g_signalWriteFd.store(-1);
    close(m_hReadFd);
    close(m_hWriteFd);
    m_hReadFd = m_hWriteFd = -1;
}

TerminationSignals::~TerminationSignals() {
    if (m_bInstalled) {
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
    }
    g_signalWriteFd.store(-1);
    if (m_hReadFd >= 0) close(m_hReadFd);
    if (m_hWriteFd >= 0) close(m_hWriteFd);
}

bool TerminationSignals::TakePending() {
    if (m_hReadFd < 0) return false;
    bool pending = false;
    char buffer[64];
    while (read(m_hReadFd, buffer, sizeof buffer) > 0) pending = true;
    return pending;
}

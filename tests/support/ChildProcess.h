// A program started by a test as a child process: this process's environment with some names set
// or dropped, a working folder, standard output and error kept, discarded or written to a file,
// and on request a pipe on its descriptor 3. The object owns the child: when it goes while the
// child still runs, it ends it (SIGKILL, or SIGTERM and SIGKILL after a grace period) and reaps
// it. One thread uses an object at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ChildOptions {
    // The working folder; empty: this process's.
    std::filesystem::path folder;
    // Where standard output and standard error go: this process's when empty, otherwise the file,
    // created or emptied ("/dev/null" to discard).
    std::optional<std::filesystem::path> output;
    std::optional<std::filesystem::path> errors;
    // Descriptor 3 is the write end of a pipe that ReadDisplayPipe() reads (Xvfb -displayfd 3).
    bool displayPipe = false;
    // How the destructor ends a child that still runs: SIGKILL when empty, otherwise SIGTERM and
    // SIGKILL once it has not ended after this long.
    std::optional<std::chrono::milliseconds> stopGrace;
};

class ChildProcess {
public:
    // Names to set, or to drop (std::nullopt), in the environment the child inherits.
    using Environment = std::map<std::string, std::optional<std::string>>;

    // Starts argv[0] (looked up in PATH when it holds no '/') with the rest as its arguments.
    // Started() tells whether it could be started.
    explicit ChildProcess(std::vector<std::string> argv, const Environment& overrides = {},
                          const ChildOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    void Signal(int signal) const;

    // True when the child ended within `timeout`, or had ended before; its wait status is then
    // in Status().
    bool WaitForExit(std::chrono::milliseconds timeout);
    // Waits for the end however long it takes; false only when there is nothing to wait for.
    bool Wait();
    // Started and not ended yet; an ended child is reaped here.
    bool Running();
    // The wait status once it ended.
    int Status() const { return m_status; }
    // The exit status when it ended by exiting; -1 while it runs or when a signal ended it.
    int ExitCode() const;

    // The first line the child wrote to its descriptor 3, without the '\n'; waits until the line
    // is complete or the child closes the pipe.
    std::string ReadDisplayPipe();

private:
    pid_t m_pid = -1;
    int m_displayPipe = -1;
    bool m_bExited = false;
    int m_status = 0;
    std::optional<std::chrono::milliseconds> m_stopGrace;
};

/*
 * Starts a test's child with posix_spawnp from a built environment, working folder, output files
 * and an optional descriptor-3 pipe, then waits for it, signals it and reads from that pipe.
 * m_bExited and m_status keep the one waitpid that reaped the child, so later waits, Running(),
 * ExitCode() and the destructor reuse that result instead of waiting again.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

ChildProcess::ChildProcess(std::vector<std::string> argv, const Environment& overrides,
                           const ChildOptions& options)
    : m_stopGrace(options.stopGrace) {
    if (argv.empty()) return;
    // The map keeps names sorted and unique, so an override replaces an inherited value and a
    // later duplicate name in environ wins.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : overrides) {
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);
    }
    // envp and args point into texts and argv, which must stay alive until posix_spawnp has read
    // them.
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    if (options.output)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.output->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (options.errors)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.errors->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Close-on-exec on both ends, so that no other child holds the pipe open; dup2 clears it on
    // the child's descriptor 3.
    int fds[2] = {-1, -1};
    if (options.displayPipe && pipe2(fds, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        m_displayPipe = fds[0];
    }
    // A failed spawn leaves m_pid at -1, so Started() is false and every other method does
    // nothing.
    if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that, once the child closes descriptor 3 or ends, read()
    // on m_displayPipe returns 0 instead of blocking.
    if (fds[1] >= 0) close(fds[1]);
}

ChildProcess::~ChildProcess() {
    if (m_displayPipe >= 0) close(m_displayPipe);
    if (!Started() || m_bExited) return;
    if (m_stopGrace) {
        kill(m_pid, SIGTERM);
        if (WaitForExit(*m_stopGrace)) return;
    }
    // Reached without a grace period, or when SIGTERM did not end the child in time; Wait() then
    // reaps it so no zombie is left.
    kill(m_pid, SIGKILL);
    Wait();
}

void ChildProcess::Signal(int signal) const {
    if (Started()) kill(m_pid, signal);
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    if (!Started()) return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_bExited) {
        // WNOHANG gives 0 while the child runs; it is polled every 5 ms until the deadline, so a
        // timeout of 0 checks exactly once.
        const pid_t result = waitpid(m_pid, &m_status, WNOHANG);
        if (result == m_pid) {
            m_bExited = true;
            break;
        }
        if (result < 0 || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool ChildProcess::Wait() {
    if (!Started()) return false;
    while (!m_bExited) {
        if (waitpid(m_pid, &m_status, 0) == m_pid)
            m_bExited = true;
        else if (errno != EINTR)
            return false;
    }
    return true;
}

bool ChildProcess::Running() { return Started() && !WaitForExit(std::chrono::milliseconds(0)); }

int ChildProcess::ExitCode() const {
    return m_bExited && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

std::string ChildProcess::ReadDisplayPipe() {
    std::string text;
    char buffer[64];
    ssize_t n;
    // Reads 64 bytes at a time until a newline arrives or the pipe reaches end of file; bytes
    // after the newline in the same read are dropped, so "99\n" gives "99".
    while (m_displayPipe >= 0 && (n = read(m_displayPipe, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
        if (text.find('\n') != std::string::npos) break;
    }
    return text.substr(0, text.find('\n'));
}

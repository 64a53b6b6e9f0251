// The real pavix program run as a child process for reliability tests: installed as
// <dir>/1.0.3/pavix, offscreen, against a loopback feed. The destructor kills and reaps it.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

// The current process environment, which the constructor copies for the child.
extern char** environ;

class ClientProcess {
public:
    ClientProcess(const std::filesystem::path& program,
                  const std::map<std::string, std::string>& overrides) {
        // The environment goes into a map so that each override replaces the variable of the same
        // name instead of adding a second entry; entries without '=' are skipped.
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const size_t equals = text.find('=');
            if (equals != std::string::npos)
                variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const auto& [name, value] : overrides) variables[name] = value;
        std::vector<std::string> texts;
        // Built from the sorted map, so the child's variables come in name order.
        for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
        std::vector<char*> envp;
        // envp and argv point into `texts` and `path`, which live until the constructor ends,
        // after posix_spawn has read them.
        for (std::string& text : texts) envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        // On failure m_pid is set to -1 and Started() reports false.
        if (posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) m_pid = -1;
    }
    ~ClientProcess() {
        // A child not yet reaped is killed and waited for, so no zombie outlives the object; one
        // already reaped by WaitForExit is left alone.
        if (m_pid > 0 && !m_bExited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Copies would kill and reap the same pid twice.
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    void Signal(int signal) const { kill(m_pid, signal); }

    // True when the process ended within `timeout`; its wait status is then in Status().
    bool WaitForExit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!m_bExited) {
            // With WNOHANG the result is 0 while the child runs; polling every 5 ms ends on exit,
            // an error or the deadline, and a child that times out keeps running until the
            // destructor.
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
    // The raw wait status, 0 until the child has been reaped; WIFEXITED, WEXITSTATUS and WTERMSIG
    // read it.
    int Status() const { return m_status; }

private:
    pid_t m_pid = -1;
    bool m_bExited = false;
    int m_status = 0;
};

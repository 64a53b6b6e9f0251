#include "RunTool.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

int RunTool(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MakeZipWithPython(const std::filesystem::path& zipPath, const std::string& body) {
    const std::string program =
        "import sys, zipfile\n"
        "path = sys.argv[1]\n"
        "z = zipfile.ZipFile(path, 'w')\n" +
        body + "\nz.close()\n";
    return RunTool({"python3", "-c", program, zipPath.string()}) == 0;
}

/*
 * Runs external tools for the tests as child processes and waits for each to end;
 * MakeZipWithPython wraps a caller's zipfile statements in an inline Python program and runs it
 * the same way.
 */
#include "RunTool.h"

#include "ChildProcess.h"

int RunTool(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    ChildProcess tool(argv, {}, {.folder = folder});
    tool.Wait();
    return tool.ExitCode();
}

bool MakeZipWithPython(const std::filesystem::path& zipPath, const std::string& body) {
    const std::string program =
        "import sys, zipfile\n"
        "path = sys.argv[1]\n"
        "z = zipfile.ZipFile(path, 'w')\n" +
        body + "\nz.close()\n";
    return RunTool({"python3", "-c", program, zipPath.string()}) == 0;
}

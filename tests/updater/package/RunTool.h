// Runs a command-line tool (zip, python3, minisign, the publisher's script) for a test and waits
// for it. Test support for the updater tests only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs argv[0] (looked up in PATH) with the rest as arguments, in `folder` when it is not empty,
// with standard output and error going to the test's. The exit status, or -1 when it could not be
// started or did not exit normally.
int RunTool(const std::vector<std::string>& argv, const std::filesystem::path& folder = {});

// Runs a Python program with `z` bound to a zipfile.ZipFile opened for writing at `zipPath`
// (also in scope as the string `path`), closing it afterwards. True when Python exited with 0.
bool MakeZipWithPython(const std::filesystem::path& zipPath, const std::string& body);

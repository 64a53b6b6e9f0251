// Starting another program without a shell (posix_spawn). The child inherits the working
// directory and the environment; it is reaped in the background so that no zombie is left.
#pragma once

#include <string>
#include <vector>

// Starts `program` with `args` (not counting argv[0], which is `program`). A program name without
// '/' is looked up in PATH. True when the child was created. Any thread may call.
bool StartProcess(const std::string& program, const std::vector<std::string>& args);

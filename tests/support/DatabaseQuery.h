// Reading a program's SQLite database from a test while the program may be writing it: each call
// opens the file read-only, runs one query and closes it again. Links SQLite (the test_database
// library); any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// Every row of `sql`, its columns joined by '|' (NULL as "NULL"); empty when the file cannot be
// read (yet). A writer's lock is waited out for up to `busy`.
std::vector<std::string> QueryRows(const std::filesystem::path& database, const char* sql,
                                   std::chrono::milliseconds busy = std::chrono::seconds(2));

// The same rows in one text, each row ending in '\n'; "" when the file cannot be read (yet).
std::string QueryText(const std::filesystem::path& database, const char* sql);

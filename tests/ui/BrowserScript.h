// PAVIX_BROWSER pointed, for the life of the object, at a script that records its argument count
// and arguments, one per line, in a file of its temporary folder.
#pragma once

#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"

class BrowserScript {
public:
    BrowserScript() {
        m_out = m_dir / "args.txt";
        const std::filesystem::path script = m_dir / "browser.sh";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << m_out.string()
                              << ".tmp'\nmv '" << m_out.string() << ".tmp' '" << m_out.string()
                              << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* old = std::getenv("PAVIX_BROWSER");
        m_old = old ? old : "";
        m_hadOld = old != nullptr;
        setenv("PAVIX_BROWSER", script.c_str(), 1);
    }
    ~BrowserScript() {
        if (m_hadOld)
            setenv("PAVIX_BROWSER", m_old.c_str(), 1);
        else
            unsetenv("PAVIX_BROWSER");
    }
    // The recorded lines once the script has run (waits for the process, up to 10 s); empty when
    // it never ran.
    std::vector<std::string> Wait() const {
        if (!QTest::qWaitFor([this] { return std::filesystem::exists(m_out); }, 10000)) return {};
        std::vector<std::string> lines;
        std::ifstream in(m_out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool Ran() const { return std::filesystem::exists(m_out); }

private:
    TempDir m_dir;
    std::filesystem::path m_out;
    std::string m_old;
    bool m_hadOld = false;
};

// The real UpDate (its test build, trusting the test key) run pass after pass against a loopback
// update server whose answers rotate: the package hangs after its first bytes, the package is
// damaged, the package is good. After every pass the installation holds only what a pass should
// leave, the client was started once, and the updater left nothing in its temporary folder.
// PAVIX_UPDATER_PASSES sets the number of passes (scripts/updater-soak runs a thousand); the
// ordinary suite runs three.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LoopbackServer.h"
#include "RunTool.h"
#include "SmallDisk.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

int Passes() {
    const char* text = std::getenv("PAVIX_UPDATER_PASSES");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 3;
}

std::string ConfigText(const std::string& version, const std::string& lastVersion) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n  <Version>" + version +
           "</Version>\n  <Exe>pavix</Exe>\n  <LastVersion>" + lastVersion +
           "</LastVersion>\n</config>\n";
}

// The text of child `name` in a config.xml text; "" when it is missing or empty.
std::string Child(const std::string& text, const std::string& name) {
    const size_t open = text.find("<" + name + ">");
    if (open == std::string::npos) return "";
    const size_t start = open + name.size() + 2;
    const size_t end = text.find("</" + name + ">", start);
    return end == std::string::npos ? "" : text.substr(start, end - start);
}

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

size_t LineCount(const fs::path& file) {
    const std::string text = fs::exists(file) ? ReadFileBytes(file) : "";
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class UpdaterSoakTest : public testing::Test {
protected:
    void SetUp() override {
        prctl(PR_SET_CHILD_SUBREAPER, 1);  // clients come back to this process when they end
        for (const fs::path& folder : {m_install, m_runtime, m_cwd, m_stage, m_published, m_tmp}) {
            fs::create_directories(folder);
        }
        fs::permissions(m_runtime, fs::perms::owner_all);
        fs::copy_file(UPDATE_PROGRAM, m_install / "UpDate");
        fs::permissions(m_install / "UpDate", fs::perms(0755));
        WriteFileBytes(m_install / "config.xml", ConfigText("1.0.3", ""));
        MakeClient(m_install, "1.0.3");
    }

    // <root>/<version>/pavix: a stand-in client that appends its version to the start log.
    void MakeClient(const fs::path& root, const std::string& version) {
        fs::create_directories(root / version);
        WriteFileBytes(root / version / "pavix",
                       "#!/bin/sh\necho " + version + " >> '" + m_starts.string() + "'\n");
        fs::permissions(root / version / "pavix", fs::perms(0755));
    }

    // One pass; its exit status once the updater and the client it started have ended.
    int RunPass() {
        ChildProcess updater({(m_install / "UpDate").string()},
                             {{"PAVIX_UPDATE_BASE_URL", m_server.Url("/")},
                              {"XDG_RUNTIME_DIR", m_runtime.string()},
                              {"TMPDIR", m_tmp.string()},
                              {"QT_QPA_PLATFORM", "offscreen"},
                              {"ASAN_OPTIONS", "detect_leaks=0"}},
                             {.folder = m_cwd, .errors = "/dev/null"});
        if (!updater.Started()) return -1;
        updater.Wait();
        while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
        return updater.ExitCode();
    }

    TempDir m_root;
    fs::path m_install = m_root / "install";
    fs::path m_runtime = m_root / "runtime";
    fs::path m_cwd = m_root / "cwd";
    fs::path m_stage = m_root / "stage";
    fs::path m_published = m_root / "published";
    fs::path m_tmp = m_root / "tmp";
    fs::path m_starts = m_root / "starts.log";
    LoopbackServer m_server;
};

TEST_F(UpdaterSoakTest, PassAfterPassLeavesOnlyWhatAPassShould) {
    enum Answer { Hanging, Damaged, Good };
    const char* kAnswerNames[] = {"hanging", "damaged", "good"};
    const int passes = Passes();
    int minor = 3;
    std::string package;
    double seconds[3] = {};
    for (int pass = 0; pass < passes; ++pass) {
        const Answer answer = static_cast<Answer>(pass % 3);
        const std::string before = ReadFileBytes(m_install / "config.xml");
        const std::string installed = Child(before, "Version");
        if (answer == Hanging) {
            // A new version for this round of three: hung, then damaged, then good.
            const std::string version = "1.0." + std::to_string(++minor);
            MakeClient(m_stage, version);
            ASSERT_EQ(RunTool({PUBLISH_TOOL, (m_stage / version).string(),
                               FixturePath("update/test.key").string(), m_published.string()}),
                      0);
            fs::remove_all(m_stage / version);
            package = ReadFileBytes(m_published / (version + ".zip"));
            m_server.Serve("/record.xml", ReadFileBytes(m_published / "record.xml"), "text/xml");
            m_server.Serve("/" + version + ".zip.minisig",
                           ReadFileBytes(m_published / (version + ".zip.minisig")));
        }
        const std::string version = "1.0." + std::to_string(minor);
        const std::string path = "/" + version + ".zip";
        if (answer == Hanging) m_server.ServeHanging(path, package.substr(0, 2));
        if (answer == Damaged) {
            std::string damaged = package;
            damaged[damaged.size() / 2] ^= 0x01;
            m_server.Serve(path, damaged);
        }
        if (answer == Good) m_server.Serve(path, package);

        const size_t starts = LineCount(m_starts);
        SCOPED_TRACE("pass " + std::to_string(pass) + ", " + kAnswerNames[answer] + " " + version);
        const auto passStart = std::chrono::steady_clock::now();
        ASSERT_EQ(RunPass(), 0);
        seconds[answer] +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - passStart).count();
        m_server.ReleaseHanging();

        // The installed client started once; the config moved on only after the good answer.
        EXPECT_EQ(LineCount(m_starts), starts + 1);
        const std::string config = ReadFileBytes(m_install / "config.xml");
        EXPECT_EQ(config,
                  answer == Good ? ConfigText(version, installed) : ConfigText(installed, ""))
            << before;

        // The updater itself, its config, the installed version, the replaced one until the next
        // pass removes it, and the cut-off package of a hung transfer. Nothing else.
        std::set<std::string> expected{"UpDate", "config.xml", Child(config, "Version")};
        if (!Child(config, "LastVersion").empty()) expected.insert(Child(config, "LastVersion"));
        if (answer == Hanging) expected.insert(version + ".zip");
        EXPECT_EQ(Entries(m_install), expected);
        EXPECT_EQ(Entries(m_install / Child(config, "Version")), std::set<std::string>{"pavix"});
        EXPECT_TRUE(Entries(m_tmp).empty());
        if (HasFailure()) break;
    }
    std::printf(
        "passes %d, versions installed %d; seconds in passes: hanging %.1f, damaged %.1f, "
        "good %.1f\n",
        passes, minor - 3 - (passes % 3 ? 1 : 0), seconds[Hanging], seconds[Damaged],
        seconds[Good]);
}

// The package written on a full disk: the pass fails quietly, starts the installed client, keeps
// config.xml, and the first pass with room installs the version.
TEST_F(UpdaterSoakTest, PackageOnAFullDiskChangesNothingUntilThereIsRoom) {
    SmallDisk disk("size=64m,nr_inodes=64", m_install);  // hides what SetUp put there
    REQUIRE_MOUNTED(disk);
    SetUp();
    MakeClient(m_stage, "1.0.4");
    ASSERT_EQ(RunTool({PUBLISH_TOOL, (m_stage / "1.0.4").string(),
                       FixturePath("update/test.key").string(), m_published.string()}),
              0);
    m_server.Serve("/record.xml", ReadFileBytes(m_published / "record.xml"), "text/xml");
    for (const std::string name : {"1.0.4.zip", "1.0.4.zip.minisig"}) {
        m_server.Serve("/" + name, ReadFileBytes(m_published / name));
    }
    const std::string config = ReadFileBytes(m_install / "config.xml");

    disk.Fill();
    ASSERT_EQ(RunPass(), 0);
    EXPECT_EQ(LineCount(m_starts), 1u);
    EXPECT_EQ(ReadFileBytes(m_install / "config.xml"), config);
    EXPECT_FALSE(fs::exists(m_install / "1.0.4" / "pavix"));

    disk.Free();
    ASSERT_EQ(RunPass(), 0);
    EXPECT_EQ(LineCount(m_starts), 2u);
    EXPECT_EQ(ReadFileBytes(m_install / "config.xml"), ConfigText("1.0.4", "1.0.3"));
    EXPECT_TRUE(fs::exists(m_install / "1.0.4" / "pavix"));
    EXPECT_FALSE(fs::exists(m_install / "1.0.4.zip"));
}

}  // namespace

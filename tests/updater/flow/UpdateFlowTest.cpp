// The real UpDate program (its test build, which trusts the test key) in a temporary
// installation against an update server on loopback. Packages are made by the publisher's tool
// and signed by the real minisign. The client is a stand-in script that records its start.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "LoopbackServer.h"
#include "RunTool.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// These bytes must match the updater's whole standard error output for a missing or damaged
// config.xml.
const char kMessage[] = "配置文件丢失或者损坏，请重新安装本程序。\n";

// Every file and folder under `root` with its contents (folders as "<dir>").
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Keys are paths relative to root, and the map keeps them sorted, so two snapshots can be
    // compared with ==.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // Links are tested before is_directory, which follows links, so a linked folder is
        // recorded by its target. The iterator does not descend into it by default.
        if (entry.is_symlink()) {
            files[name] = "<link>" + fs::read_symlink(entry.path()).string();
        } else {
            files[name] = entry.is_directory() ? "<dir>" : ReadFileBytes(entry.path());
        }
    }
    return files;
}

// Produces config.xml byte for byte as the updater is expected to write it back, so tests compare
// Config() directly against it. A nullopt lastVersion omits the element, "" writes an empty one,
// and withExe = false drops Exe.
std::string ConfigText(const std::string& version, const std::optional<std::string>& lastVersion,
                       bool withExe = true) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n";
    text += "  <Version>" + version + "</Version>\n";
    if (withExe) text += "  <Exe>pavix</Exe>\n";
    if (lastVersion) text += "  <LastVersion>" + *lastVersion + "</LastVersion>\n";
    return text + "</config>\n";
}

class UpdateFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Clients outlive the updater that started them; they come back to this process, which
        // then knows when every one of them has ended.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    void SetUp() override {
        // m_root is a new TempDir for each test, so every test starts with empty folders.
        for (const fs::path& folder : {m_install, m_runtime, m_cwd, m_stage, m_published}) {
            fs::create_directories(folder);
        }
        // Owner-only access, as XDG_RUNTIME_DIR requires of the folder it names.
        fs::permissions(m_runtime, fs::perms::owner_all);
        // The updater is copied into each test's own install folder, so the config and version
        // folders it changes sit next to it.
        fs::copy_file(UPDATE_PROGRAM, m_install / "UpDate");
        fs::permissions(m_install / "UpDate", fs::perms(0755));
        // The starting state is version 1.0.3 with an empty LastVersion and its client folder.
        WriteFileBytes(m_install / "config.xml", ConfigText("1.0.3", ""));
        MakeClient(m_install, "1.0.3");
    }

    // <root>/<version>/pavix: appends "<version> <argument count> <working folder>" to the log.
    void MakeClient(const fs::path& root, const std::string& version) {
        fs::create_directories(root / version);
        const fs::path client = root / version / "pavix";
        // The version and log path are single-quoted in the script. "$#" lets StartOf expect zero
        // arguments, and $(pwd) shows the client ran in the updater's working folder m_cwd, not in
        // its version folder.
        WriteFileBytes(client, "#!/bin/sh\nprintf '%s %s %s\\n' '" + version +
                                   "' \"$#\" \"$(pwd)\" >> '" + m_startLog.string() + "'\n");
        fs::permissions(client, fs::perms(0755));
    }

    // Builds, signs and serves `version` with the publisher's tool: record.xml, the package and
    // its signature.
    void Publish(const std::string& version) {
        // The tool writes record.xml, <version>.zip and its .minisig into m_published. Serving
        // record.xml then makes the server announce this version.
        MakeClient(m_stage, version);
        ASSERT_EQ(RunTool({PUBLISH_TOOL, (m_stage / version).string(),
                           FixturePath("update/test.key").string(), m_published.string()}),
                  0);
        m_server.Serve("/record.xml", ReadFileBytes(m_published / "record.xml"), "text/xml");
        ServePackage(version);
    }
    // Serves only the package and its signature from m_published, so a test can build and sign its
    // own package and then serve it.
    void ServePackage(const std::string& version) {
        const std::string name = version + ".zip";
        m_server.Serve("/" + name, ReadFileBytes(m_published / name));
        m_server.Serve("/" + name + ".minisig", ReadFileBytes(m_published / (name + ".minisig")));
    }
    // Announces a version without serving any package.
    void ServeRecord(const std::string& version) {
        m_server.Serve("/record.xml", "<record><Version>" + version + "</Version></record>",
                       "text/xml");
    }

    // Starts the installed UpDate in m_cwd with its standard error going to m_stderr, without a
    // display.
    std::unique_ptr<ChildProcess> Start() {
        // The base URL is read here, so a test that changes m_baseUrl before Start redirects the
        // updater. Display variables are unset and Qt runs offscreen, so no window system is
        // needed.
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{(m_install / "UpDate").string()},
            ChildProcess::Environment{{"DISPLAY", std::nullopt},
                                      {"WAYLAND_DISPLAY", std::nullopt},
                                      {"PAVIX_UPDATE_BASE_URL", m_baseUrl},
                                      {"XDG_RUNTIME_DIR", m_runtime.string()},
                                      {"QT_QPA_PLATFORM", "offscreen"},
                                      {"LC_ALL", "C.UTF-8"},
                                      {"ASAN_OPTIONS", "detect_leaks=0"}},
            ChildOptions{.folder = m_cwd, .errors = m_stderr});
    }

    // Its exit status once it ended; -1 when it did not exit.
    static int Wait(ChildProcess& updater) {
        updater.Wait();
        return updater.ExitCode();
    }

    // Waits until every process this test started, and every client they started, has ended.
    static void WaitForAllChildren() {
        int status = 0;
        // Keeps reaping until waitpid fails for a reason other than EINTR, which happens once no
        // child is left. Because of the subreaper setting, orphaned clients count as children too.
        // This blocks for as long as any of them keeps running.
        while (waitpid(-1, &status, 0) > 0 || errno == EINTR) {
        }
    }

    // One pass of UpDate; its exit status. Every client it started has ended when this returns.
    int RunPass() {
        // The updater is waited for first and then every client, so the start log is complete
        // before Starts() reads it.
        const auto updater = Start();
        EXPECT_TRUE(updater->Started());
        const int status = Wait(*updater);
        WaitForAllChildren();
        return status;
    }

    // The clients started so far: "<version> <argument count> <working folder>" each.
    std::vector<std::string> Starts() const {
        std::vector<std::string> lines;
        std::string text = ReadFileBytes(m_startLog);
        // Only lines ending in '\n' are collected; any trailing text without one is dropped.
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }
    std::string StartOf(const std::string& version) const {
        // The "0" is the argument count, so the client must be started with no arguments.
        return version + " 0 " + m_cwd.string();
    }
    std::string Config() const { return ReadFileBytes(m_install / "config.xml"); }

    // Members are initialised in declaration order: the paths need m_root above them.
    TempDir m_root;
    fs::path m_install = m_root / "install";
    fs::path m_runtime = m_root / "runtime";
    fs::path m_cwd = m_root / "cwd";
    fs::path m_stage = m_root / "stage";
    fs::path m_published = m_root / "published";
    fs::path m_startLog = m_root / "started.log";
    fs::path m_stderr = m_root / "stderr.txt";
    LoopbackServer m_server;
    // Declared after m_server, which it needs. Some tests reassign it to another server's address.
    std::string m_baseUrl = m_server.Url("/");
};

TEST_F(UpdateFlowTest, InstallsNewerVersionAndTheNextPassStartsItAndRemovesTheOld) {
    Publish("1.0.4");

    // On the first pass the installed client 1.0.3 still starts, while 1.0.4 is unpacked and 1.0.3
    // is kept as LastVersion.
    ASSERT_EQ(RunPass(), 0);
    EXPECT_EQ(Starts(), std::vector<std::string>{StartOf("1.0.3")});
    EXPECT_EQ(Config(), ConfigText("1.0.4", "1.0.3"));
    EXPECT_TRUE(fs::exists(m_install / "1.0.4" / "pavix"));
    EXPECT_EQ(fs::status(m_install / "1.0.4" / "pavix").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    EXPECT_FALSE(fs::exists(m_install / "1.0.4.zip")) << "the package is removed";
    EXPECT_TRUE(fs::exists(m_install / "1.0.3")) << "its client ran in this pass";

    // The second pass starts 1.0.4, deletes the LastVersion folder and empties LastVersion.
    ASSERT_EQ(RunPass(), 0);
    EXPECT_EQ(Starts(), (std::vector<std::string>{StartOf("1.0.3"), StartOf("1.0.4")}));
    EXPECT_FALSE(fs::exists(m_install / "1.0.3"));
    EXPECT_EQ(Config(), ConfigText("1.0.4", ""));
    EXPECT_EQ(m_server.RequestCount("/1.0.4.zip"), 1) << "1.0.4 is not newer than itself";
    EXPECT_EQ(m_server.RequestCount("/record.xml"), 2);
}

TEST_F(UpdateFlowTest, InstallsOnlyWhenTheServerVersionIsNewer) {
    struct Case {
        const char* installed;
        const char* server;
        bool installs;
    };
    const Case cases[] = {
        {"1.0.3", "1.0.3", false}, {"1.0.3", "1.0.10", true},   {"1.2", "1.2.0", false},
        {"2.0.0", "1.9.9", false}, {"1.0.4", "1.0.4.7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " -> " + c.server);
        // Removes the installed version's folder left by an earlier row before writing the client
        // again.
        fs::remove_all(m_install / c.installed);
        MakeClient(m_install, c.installed);
        WriteFileBytes(m_install / "config.xml", ConfigText(c.installed, ""));
        Publish(c.server);

        ASSERT_EQ(RunPass(), 0);
        const std::string package = std::string("/") + c.server + ".zip";
        EXPECT_EQ(m_server.RequestCount(package), c.installs ? 1 : 0);
        // The server version's folder exists when it was installed, or when it has the same name
        // as the installed version.
        EXPECT_EQ(fs::exists(m_install / c.server / "pavix"),
                  c.installs || std::string(c.server) == c.installed);
        EXPECT_EQ(Config(),
                  c.installs ? ConfigText(c.server, c.installed) : ConfigText(c.installed, ""));
        // Undoes this row's install so the next row starts with only its own version.
        if (c.installs) fs::remove_all(m_install / c.server);
        m_server.Remove(package);
    }
}

TEST_F(UpdateFlowTest, ServerFailuresChangeNothing) {
    const std::string config = Config();
    Publish("1.0.4");
    const std::string package = ReadFileBytes(m_published / "1.0.4.zip");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool partialPackageStays;
    };
    // The server is destroyed when the scope ends, so downUrl names a loopback address that no
    // longer answers.
    std::string downUrl;
    {
        LoopbackServer gone;
        downUrl = gone.Url("/");
    }
    const Case cases[] = {
        {"server down", [&] { m_baseUrl = downUrl; }, false},
        {"record.xml sends nothing", [&] { m_server.ServeHanging("/record.xml"); }, false},
        {"error page that names a version",
         [&] {
             m_server.ServeStatus("/record.xml", 500, "<record><Version>1.0.4</Version></record>");
         },
         false},
        {"record.xml is not a document", [&] { m_server.Serve("/record.xml", "1.0.4"); }, false},
        {"package missing", [&] { m_server.Remove("/1.0.4.zip"); }, true},
        {"package cut off",
         [&] { m_server.ServeCutOff("/1.0.4.zip", package, package.size() / 2); }, true},
        {"package hangs", [&] { m_server.ServeHanging("/1.0.4.zip", package.substr(0, 100)); },
         true},
        {"package answers an error", [&] { m_server.ServeStatus("/1.0.4.zip", 503); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row points the base URL away, so every row resets it and republishes the
        // routes an earlier row changed.
        m_baseUrl = m_server.Url("/");
        Publish("1.0.4");
        c.arrange();
        // With the log removed, Starts() shows only this pass.
        fs::remove(m_startLog);

        // RunPass blocks until the updater ends, so the hanging rows rely on the updater giving up
        // on its own.
        ASSERT_EQ(RunPass(), 0);
        m_server.ReleaseHanging();
        EXPECT_EQ(Starts(), std::vector<std::string>{StartOf("1.0.3")});
        EXPECT_EQ(Config(), config);
        EXPECT_FALSE(fs::exists(m_install / "1.0.4"));
        // Record failures leave no package file, but a failed download may leave a partial
        // 1.0.4.zip. It is removed next so the following row starts clean.
        EXPECT_EQ(fs::exists(m_install / "1.0.4.zip"), c.partialPackageStays);
        fs::remove(m_install / "1.0.4.zip");
    }
}

TEST_F(UpdateFlowTest, UnverifiedPackagesAreDeletedUnopened) {
    const std::string config = Config();
    // An older signed package, to be served under the newer name.
    Publish("1.0.2");
    const std::string olderPackage = ReadFileBytes(m_published / "1.0.2.zip");
    const std::string olderSignature = ReadFileBytes(m_published / "1.0.2.zip.minisig");
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no signature", [&] { m_server.Remove("/1.0.4.zip.minisig"); }},
        {"signature answers an error", [&] { m_server.ServeStatus("/1.0.4.zip.minisig", 500); }},
        {"package changed after signing",
         [&] {
             std::string bytes = ReadFileBytes(m_published / "1.0.4.zip");
             // Flips one bit of the middle byte, so the signature no longer matches.
             bytes[bytes.size() / 2] ^= 0x20;
             m_server.Serve("/1.0.4.zip", bytes);
         }},
        {"older package replayed under the newer name",
         [&] {
             m_server.Serve("/1.0.4.zip", olderPackage);
             m_server.Serve("/1.0.4.zip.minisig", olderSignature);
         }},
        {"signed by another key",
         [&] {
             TempDir keys;
             // Makes a new key pair without a password (-W) in a temporary folder, then signs the
             // real 1.0.4 package with it.
             ASSERT_EQ(RunTool({"minisign", "-G", "-W", "-p", (keys / "k.pub").string(), "-s",
                                (keys / "k.key").string()}),
                       0);
             ASSERT_EQ(
                 RunTool({"minisign", "-S", "-q", "-s", (keys / "k.key").string(), "-m",
                          (m_published / "1.0.4.zip").string(), "-x", (keys / "sig").string()}),
                 0);
             m_server.Serve("/1.0.4.zip.minisig", ReadFileBytes(keys / "sig"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Publish("1.0.4");
        c.arrange();

        ASSERT_EQ(RunPass(), 0);
        // The signature was fetched, so the rejection happened after the download, not by skipping
        // it.
        EXPECT_GT(m_server.RequestCount("/1.0.4.zip.minisig"), 0);
        EXPECT_FALSE(fs::exists(m_install / "1.0.4"));
        // Nothing from the replayed 1.0.2 package may be unpacked either.
        EXPECT_FALSE(fs::exists(m_install / "1.0.2"));
        EXPECT_FALSE(fs::exists(m_install / "1.0.4.zip"));
        EXPECT_EQ(Config(), config);
    }
}

TEST_F(UpdateFlowTest, ASignedPackageWithoutARunnableClientIsNotInstalled) {
    struct Case {
        const char* name;
        const char* zipBody;  // Python writing the package through `z`
    };
    const Case cases[] = {
        {"no client in the package", "z.writestr('1.0.4/readme.txt', 'nothing to start')"},
        {"client without execute permission", "z.writestr('1.0.4/pavix', '#!/bin/sh\\n')"},
    };
    fs::create_directories(m_published);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = m_published / "1.0.4.zip";
        fs::remove(package);
        ASSERT_TRUE(MakeZipWithPython(package, c.zipBody));
        // Signs with the test key, so the signature is valid and only the package's contents can
        // cause the refusal.
        ASSERT_EQ(RunTool({"minisign", "-S", "-q", "-s", FixturePath("update/test.key").string(),
                           "-m", package.string(), "-x", package.string() + ".minisig"}),
                  0);
        // Serves the existing files; Publish would rebuild the package from the stage folder.
        ServeRecord("1.0.4");
        ServePackage("1.0.4");
        fs::remove(m_startLog);

        ASSERT_EQ(RunPass(), 0);
        EXPECT_EQ(Starts(), std::vector<std::string>{StartOf("1.0.3")});
        EXPECT_EQ(Config(), ConfigText("1.0.3", "")) << "the working version stays recorded";
        EXPECT_FALSE(fs::exists(m_install / "1.0.4")) << "nothing of the package is left";
        EXPECT_FALSE(fs::exists(m_install / "1.0.4.zip"));
        EXPECT_TRUE(fs::exists(m_install / "1.0.3" / "pavix"));
    }
}

TEST_F(UpdateFlowTest, ServerVersionsThatAreNotPlainNamesAreIgnored) {
    const auto before = Snapshot(m_install);
    // Version texts containing '/', '\\' or ':'; the last one is a plain version followed by a
    // slash.
    for (const char* version : {"9.0.0/../../x", "9.0.0\\x", "9:0", "9.0.0/"}) {
        SCOPED_TRACE(version);
        ServeRecord(version);
        ASSERT_EQ(RunPass(), 0);
    }
    // record.xml was fetched on all four passes, so each version was read and then refused.
    EXPECT_EQ(m_server.RequestCount("/record.xml"), 4);
    EXPECT_EQ(Snapshot(m_install), before);
    // Also checks that no package named from the "../" path was written beside the install folder.
    EXPECT_FALSE(fs::exists(m_root / "x.zip"));
}

TEST_F(UpdateFlowTest, SecondUpdaterStartsTheClientAndEndsAtOnce) {
    // The first updater reads record.xml slowly, holding the single-updater lock meanwhile,
    // until that server goes away.
    auto slow = std::make_unique<LoopbackServer>();
    // Makes the record body arrive slowly, so the first updater is still busy reading it.
    slow->ServeSlow("/record.xml", std::string(4000, ' '), 1, std::chrono::milliseconds(50));
    m_baseUrl = slow->Url("/");
    const auto first = Start();
    ASSERT_TRUE(first->Started());
    // A request means the first updater is at work before the second one starts.
    while (slow->RequestCount("/record.xml") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const auto second = Start();
    ASSERT_TRUE(second->Started());
    EXPECT_EQ(Wait(*second), 0);
    EXPECT_TRUE(first->Running()) << "the first is still at work";
    EXPECT_EQ(slow->RequestCount("/record.xml"), 1) << "the second asked nothing";

    // Destroying the slow server ends the first updater's download, and the first updater then
    // exits.
    slow.reset();
    EXPECT_EQ(Wait(*first), 0);
    WaitForAllChildren();
    // Both updaters started the installed client.
    EXPECT_EQ(Starts(), (std::vector<std::string>{StartOf("1.0.3"), StartOf("1.0.3")}));
}

TEST_F(UpdateFlowTest, MissingOrDamagedConfigGivesTheMessageAndStartsNothing) {
    ServeRecord("1.0.4");
    // The rows are: no file, an empty file, an unclosed element, a second top-level element, and a
    // closing tag with a different name.
    const std::optional<std::string> configs[] = {
        std::nullopt,
        "",
        "<config><Version>1.0.3</Version><Exe>pavix</Exe>",
        "<config><Version>1.0.3</Version><Exe>pavix</Exe></config><second/>",
        "<config><Version>1.0.3</Version><Exe>pavix</Exe></Config>",
    };
    for (const auto& config : configs) {
        SCOPED_TRACE(config.value_or("(missing)"));
        fs::remove(m_install / "config.xml");
        if (config) WriteFileBytes(m_install / "config.xml", *config);

        EXPECT_NE(RunPass(), 0);
        EXPECT_EQ(ReadFileBytes(m_stderr), kMessage);
        EXPECT_FALSE(fs::exists(m_startLog));
        // A bad config stops the updater before it contacts the server.
        EXPECT_EQ(m_server.RequestCount("/record.xml"), 0);
    }
}

TEST_F(UpdateFlowTest, DamagedLastVersionDeletesNothing) {
    fs::create_directories(m_root / "outside");
    WriteFileBytes(m_root / "outside" / "keep", "keep");
    fs::create_directories(m_install / "1.0.1");
    // 1.0.1 is a real folder and 1.0.2 a link to a folder outside the installation holding a file
    // to keep.
    fs::create_directory_symlink(m_root / "outside", m_install / "1.0.2");
    ServeRecord("1.0.3");
    // Dot names, absolute and parent paths, the installed version itself, a path through 1.0.1, a
    // drive-like name, the files config.xml and UpDate, the link, and a backslash path.
    for (const char* last : {".", "..", "/", "../outside", "1.0.3", "1.0.1/..", "C:", "config.xml",
                             "UpDate", "1.0.2", "..\\install"}) {
        SCOPED_TRACE(last);
        WriteFileBytes(m_install / "config.xml", ConfigText("1.0.3", last));
        const auto install = Snapshot(m_install);
        const auto outside = Snapshot(m_root / "outside");
        fs::remove(m_startLog);

        ASSERT_EQ(RunPass(), 0);
        EXPECT_EQ(Starts(), std::vector<std::string>{StartOf("1.0.3")});
        // The snapshot includes config.xml, so LastVersion is not emptied here either, unlike a
        // valid name whose folder is gone.
        EXPECT_EQ(Snapshot(m_install), install);
        EXPECT_EQ(Snapshot(m_root / "outside"), outside);
    }
}

TEST_F(UpdateFlowTest, WithoutLastVersionOnlyVersionChanges) {
    WriteFileBytes(m_install / "config.xml", ConfigText("1.0.3", std::nullopt));
    Publish("1.0.4");
    ASSERT_EQ(RunPass(), 0);
    // A missing LastVersion element stays missing after an install, so no later pass has an old
    // folder to delete.
    EXPECT_EQ(Config(), ConfigText("1.0.4", std::nullopt));
    ASSERT_EQ(RunPass(), 0);
    EXPECT_TRUE(fs::exists(m_install / "1.0.3")) << "never deleted";
}

TEST_F(UpdateFlowTest, OldFolderAlreadyGoneEmptiesLastVersion) {
    WriteFileBytes(m_install / "config.xml", ConfigText("1.0.3", "1.0.2"));
    ServeRecord("1.0.3");
    ASSERT_EQ(RunPass(), 0);
    // LastVersion names a folder that does not exist, so it is emptied, and the Version stays
    // because the server offers nothing newer.
    EXPECT_EQ(Config(), ConfigText("1.0.3", ""));
}

TEST_F(UpdateFlowTest, WithoutExeNoClientStartsButTheUpdateRuns) {
    WriteFileBytes(m_install / "config.xml", ConfigText("1.0.3", "", false));
    Publish("1.0.4");
    ASSERT_EQ(RunPass(), 0);
    EXPECT_FALSE(fs::exists(m_startLog));
    EXPECT_TRUE(fs::exists(m_install / "1.0.4" / "pavix"));
    // The rewritten config also keeps Exe absent.
    EXPECT_EQ(Config(), ConfigText("1.0.4", "1.0.3", false));
}

TEST_F(UpdateFlowTest, InstalledConfigStartsTheInstalledVersion) {
    // INSTALLED_CONFIG and PROJECT_VERSION come from the build. The shipped config must name this
    // version and a client file MakeClient writes, or no start is logged.
    WriteFileBytes(m_install / "config.xml", ReadFileBytes(INSTALLED_CONFIG));
    MakeClient(m_install, PROJECT_VERSION);
    ServeRecord(PROJECT_VERSION);
    ASSERT_EQ(RunPass(), 0);
    EXPECT_EQ(Starts(), std::vector<std::string>{StartOf(PROJECT_VERSION)});
}

}  // namespace

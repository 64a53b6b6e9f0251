// The real pavix program, installed as <dir>/1.0.3/pavix and run offscreen against a loopback
// feed server: it fills <dir>/rcd and <dir>/Image, runs once per session, and ends cleanly and
// quickly on SIGTERM or SIGINT, even while the server hangs mid-answer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "ChildProcess.h"
#include "DatabaseQuery.h"
#include "FeedBuilder.h"
#include "LoopbackServer.h"
#include "TempDir.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kPatience = 30s;  // for what takes a moment; reached only when a test fails

class ClientProcessTest : public testing::Test {
protected:
    void SetUp() override {
        // An installation laid out as `cmake --install` does; a copy, not a link, so that the
        // program's own folder is <dir>/1.0.3.
        fs::create_directories(m_install / "1.0.3");
        fs::copy_file(PAVIX_CLIENT_BINARY, Program());
        fs::permissions(Program(), fs::perms::owner_all);
        fs::create_directories(m_runtime / "run");
        chmod((m_runtime / "run").c_str(), 0700);
    }

    fs::path Program() const { return m_install / "1.0.3" / "pavix"; }
    fs::path Database() const { return m_install / "rcd"; }

    std::unique_ptr<ChildProcess> Start(const std::string& feedPath = "/") {
        auto client =
            std::make_unique<ChildProcess>(std::vector<std::string>{Program().string()},
                                           ChildProcess::Environment{
                                               {"QT_QPA_PLATFORM", "offscreen"},
                                               {"XDG_RUNTIME_DIR", (m_runtime / "run").string()},
                                               {"PAVIX_FEED_ADDRESS", m_server.Url(feedPath)},
                                               {"ASAN_OPTIONS", "detect_leaks=0"},
                                           });
        EXPECT_TRUE(client->Started());
        return client;
    }

    size_t PictureCount() const {
        std::error_code error;
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(m_install / "Image", error)) {
            if (entry.path().extension() == ".jpg") ++count;
        }
        return count;
    }

    TempDir m_install;
    TempDir m_runtime;
    LoopbackServer m_server;
};

TEST_F(ClientProcessTest, FillsTheDataFolderRunsOnceAndEndsCleanly) {
    std::vector<FeedItem> deals;
    for (int n = 1; n <= 3; ++n) {
        const std::string name = std::to_string(n);
        m_server.Serve("/p/" + name + ".jpg", "jpeg " + name, "image/jpeg");
        deals.push_back({"优惠 " + name, RssDate(9, n), "http://d.example/" + name,
                         DealContent(m_server.Url("/p/" + name + ".jpg"),
                                     "https://b.example/" + name, "描述")});
    }
    m_server.Serve("/", BuildFeed(deals), "application/rss+xml");

    auto first = Start();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return QueryText(Database(), "select count(*) from items") == "3\n" &&
                   PictureCount() == 3;
        },
        kPatience))
        << "the client did not store the feed's deals";
    const std::string stored = QueryText(Database(), "select * from items order by ID");
    EXPECT_EQ(stored.substr(0, stored.find('\n')), (m_install / "Image" / "1.jpg").string() +
                                                       "||优惠 1|Sat, 01 12 2012 09:01:00 |" +
                                                       "http://d.example/1||https://b.example/1|1");
    EXPECT_EQ(ReadFileBytes(m_install / "Image" / "3.jpg"), "jpeg 3");

    // A second start ends at once, successfully, and leaves the running client's data alone.
    auto second = Start();
    ASSERT_TRUE(second->WaitForExit(kPatience));
    EXPECT_EQ(second->ExitCode(), 0);
    EXPECT_TRUE(first->Running());
    EXPECT_EQ(QueryText(Database(), "select * from items order by ID"), stored);

    first->Signal(SIGTERM);
    ASSERT_TRUE(first->WaitForExit(2s)) << "SIGTERM did not end the client within two seconds";
    EXPECT_EQ(first->ExitCode(), 0);
    EXPECT_EQ(QueryText(Database(), "PRAGMA integrity_check"), "ok\n");

    // With the first one gone, a new start runs: it fetches the feed again, then ends on SIGINT.
    const int requests = m_server.RequestCount("/");
    auto third = Start();
    ASSERT_TRUE(WaitUntil([&] { return m_server.RequestCount("/") > requests; }, kPatience));
    EXPECT_TRUE(third->Running());
    third->Signal(SIGINT);
    ASSERT_TRUE(third->WaitForExit(2s));
    EXPECT_EQ(third->ExitCode(), 0);
    EXPECT_EQ(QueryText(Database(), "select count(*) from items"), "3\n");
}

TEST_F(ClientProcessTest, EndsWithinTwoSecondsWhileTheServerHangs) {
    m_server.ServeHanging("/hanging-feed", "<?xml version=\"1.0\"?><rss><channel><item><title>");
    m_server.Serve("/p/old.jpg", "old picture", "image/jpeg");
    m_server.ServeHanging("/p/new.jpg", "\xff\xd8\xff");
    m_server.Serve(
        "/feed", BuildFeed({{"new", RssDate(10, 0), "http://d.example/new",
                             DealContent(m_server.Url("/p/new.jpg"), "http://b.example/n", "x")},
                            {"old", RssDate(9, 0), "http://d.example/old",
                             DealContent(m_server.Url("/p/old.jpg"), "http://b.example/o", "y")}}));
    const struct {
        const char* name;
        const char* feedPath;
        const char* hangingPath;
        int signal;
    } cases[] = {
        {"feed hangs mid-answer, SIGTERM", "/hanging-feed", "/hanging-feed", SIGTERM},
        {"picture hangs mid-answer, SIGINT", "/feed", "/p/new.jpg", SIGINT},
    };
    for (const auto& c : cases) {
        const int requests = m_server.RequestCount(c.hangingPath);
        auto client = Start(c.feedPath);
        ASSERT_TRUE(
            WaitUntil([&] { return m_server.RequestCount(c.hangingPath) > requests; }, kPatience))
            << c.name;
        client->Signal(c.signal);
        ASSERT_TRUE(client->WaitForExit(2s)) << c.name << ": not ended within two seconds";
        EXPECT_EQ(client->ExitCode(), 0) << c.name;
        EXPECT_EQ(QueryText(Database(), "PRAGMA integrity_check"), "ok\n") << c.name;
    }
    // The deal before the hanging picture was stored with its picture.
    EXPECT_EQ(ReadFileBytes(m_install / "Image" / "1.jpg"), "old picture");
    m_server.ReleaseHanging();
}

}  // namespace

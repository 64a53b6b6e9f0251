// The real client killed with SIGKILL at random moments while it stores deals from a loopback
// feed that keeps publishing, and started again each time. In the end the database must be whole,
// hold no deal twice, and hold every published deal once (the feed keeps every deal it published,
// so each one is offered again until it is stored). PAVIX_CRASH_KILLS sets the number of kills
// (scripts/crash-soak runs a hundred); the ordinary suite runs a few.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "ChildProcess.h"
#include "DatabaseQuery.h"
#include "FeedBuilder.h"
#include "LoopbackServer.h"
#include "TempDir.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kPatience = 60s;  // reached only when a test fails

int Kills() {
    const char* text = std::getenv("PAVIX_CRASH_KILLS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 4;
}

// Deal n: published at second n of the day, so every deal is newer than the one before.
std::string DateOf(int n, bool stored) {
    char text[64];
    std::snprintf(
        text, sizeof text,
        stored ? "Sat, 01 12 2012 %02d:%02d:%02d " : "Sat, 01 Dec 2012 %02d:%02d:%02d +0800",
        n / 3600, n / 60 % 60, n % 60);
    return text;
}

// Every row of one query, columns joined by '|'; empty when the file cannot be read. Waits up to
// five seconds for the client's write lock.
std::vector<std::string> Query(const fs::path& database, const char* sql) {
    return QueryRows(database, sql, 5s);
}

// The feed: every deal published so far, newest first; a new deal every few milliseconds.
class Publisher {
public:
    explicit Publisher(LoopbackServer& server) : m_server(server) { Publish(0); }

    void Publish(int count) {
        std::scoped_lock lock(m_lock);
        for (int n = 0; n < count; ++n) {
            ++m_published;
            const std::string name = "deal" + std::to_string(m_published);
            m_items.insert(m_items.begin(),
                           {"优惠 " + name, DateOf(m_published, false), "http://d.example/" + name,
                            DealContent(m_server.Url("/pic.jpg"), "http://b.example/" + name,
                                        "描述 " + name)});
        }
        m_server.Serve("/", BuildFeed(m_items), "application/rss+xml");
    }
    int Published() const {
        std::scoped_lock lock(m_lock);
        return m_published;
    }

private:
    LoopbackServer& m_server;
    mutable std::mutex m_lock;
    std::vector<FeedItem> m_items;  // guarded by m_lock
    int m_published = 0;            // guarded by m_lock
};

class CrashSafetyTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_install / "1.0.3");
        fs::copy_file(PAVIX_CLIENT_BINARY, Program());
        fs::permissions(Program(), fs::perms::owner_all);
        fs::create_directories(m_runtime / "run");
        chmod((m_runtime / "run").c_str(), 0700);
        m_server.Serve("/pic.jpg", std::string(4096, 'j'), "image/jpeg");
    }

    fs::path Program() const { return m_install / "1.0.3" / "pavix"; }
    fs::path Database() const { return m_install / "rcd"; }

    std::unique_ptr<ChildProcess> Start() {
        auto client =
            std::make_unique<ChildProcess>(std::vector<std::string>{Program().string()},
                                           ChildProcess::Environment{
                                               {"QT_QPA_PLATFORM", "offscreen"},
                                               {"XDG_RUNTIME_DIR", (m_runtime / "run").string()},
                                               {"PAVIX_FEED_ADDRESS", m_server.Url("/")},
                                               {"ASAN_OPTIONS", "detect_leaks=0"},
                                           });
        EXPECT_TRUE(client->Started());
        return client;
    }

    TempDir m_install;
    TempDir m_runtime;
    LoopbackServer m_server;
};

TEST_F(CrashSafetyTest, KilledWhileStoringLosesNothingAndStoresNothingTwice) {
    Publisher publisher(m_server);
    std::mt19937 random(std::random_device{}());
    const int kills = Kills();
    for (int kill = 0; kill < kills; ++kill) {
        // New deals since the last life, then a kill a random moment after the client asked for
        // the feed: while it caches pictures and stores rows.
        publisher.Publish(5 + static_cast<int>(random() % 20));
        const int requests = m_server.RequestCount("/");
        auto client = Start();
        WaitUntil([&] { return m_server.RequestCount("/") != requests; }, kPatience, 1ms);
        ASSERT_GT(m_server.RequestCount("/"), requests) << "the client never asked for the feed";
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 120000));
        client->Signal(SIGKILL);
        ASSERT_TRUE(client->WaitForExit(kPatience));
    }

    // One last life without a kill stores what is left, then ends on SIGTERM.
    auto last = Start();
    const std::string newest = DateOf(publisher.Published(), true);
    WaitUntil(
        [&] { return Query(Database(), "select msg_date from itemflag") == std::vector{newest}; },
        kPatience);
    last->Signal(SIGTERM);
    ASSERT_TRUE(last->WaitForExit(kPatience));

    EXPECT_EQ(Query(Database(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    const std::vector<std::string> dates = Query(Database(), "select msg_date from items");
    std::map<std::string, int> copies;
    for (const std::string& date : dates) ++copies[date];
    for (const auto& [date, count] : copies) EXPECT_EQ(count, 1) << "stored twice: " << date;
    for (int n = 1; n <= publisher.Published(); ++n) {
        EXPECT_EQ(copies.count(DateOf(n, true)), 1u) << "deal " << n << " not stored";
    }
    std::printf("kills %d, deals published %d, rows %zu\n", kills, publisher.Published(),
                dates.size());
}

}  // namespace

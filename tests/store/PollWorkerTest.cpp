/*
 * Tests PollWorker and ProcessFeed against a local LoopbackServer and a real ItemStore. A poll
 * cycle fetches the feed text and passes it to ProcessFeed, which stores the deals newer than the
 * date mark oldest first. Each new deal gets its picture and is queued when queuing is on. Later
 * tests check that cycles continue through server failures, that a failed insert stops the feed so
 * no later deal passes it, and that Stop cuts short a hanging transfer or the pause between
 * cycles. FlagDate reads the mark through its own read-only connection.
 */
#include "PollWorker.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <future>

#include "FeedBuilder.h"
#include "LoopbackServer.h"
#include "StoreFixture.h"

namespace {

using namespace std::chrono_literals;

// Generous bounds for things that happen at once; a test only waits this long when it fails.
constexpr auto kPatience = 10s;

// The stored newest date, read straight from the database file.
std::string FlagDate(const std::string& databasePath) {
    sqlite3* db = nullptr;
    std::string date = "<none>";
    if (sqlite3_open_v2(databasePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "select msg_date from itemflag", -1, &query, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
            date = text ? text : "<null>";
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return date;
}

std::vector<DealItem> StoredOldestFirst(ItemStore& store) {
    std::vector<DealItem> items;
    EXPECT_TRUE(store.ReadAll(items));
    // ReadAll lists newest first; reversing gives insertion order, oldest first.
    std::reverse(items.begin(), items.end());
    return items;
}

std::vector<DealItem> PopAll(ItemStore& store) {
    std::vector<DealItem> items;
    // Stops at the first deal with an empty title, which is what PopNewDeal returns once the queue
    // is empty.
    for (DealItem item = store.PopNewDeal(); !item.msg_title.empty(); item = store.PopNewDeal())
        items.push_back(item);
    return items;
}

class PollWorkerTest : public StoreFixture {
protected:
    std::string ImagePath(const std::string& id) const {
        return m_install.Str() + "Image/" + id + ".jpg";
    }

    // Until the server has been asked for `path` (the worker runs on its own thread).
    void WaitForRequest(const std::string& path) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (m_server.RequestCount(path) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        // Because this helper returns void, a failed ASSERT here ends only the helper and not the
        // calling test.
        ASSERT_GT(m_server.RequestCount(path), 0) << path;
    }

    LoopbackServer m_server;
};

TEST_F(PollWorkerTest, StoresNewDealsOldestFirstWithTheirPictures) {
    // Twenty deals, newest first as the site lists them, each with its own picture.
    std::vector<FeedItem> feed;
    // The feed is built newest first, with n=20 first and dates rising with n, so storing oldest
    // first gives deal1 ID 1.
    for (int n = 20; n >= 1; --n) {
        const std::string name = "deal" + std::to_string(n);
        m_server.Serve("/pic/" + name + ".jpg", "jpeg of " + name, "image/jpeg");
        feed.push_back({"标题 " + name, RssDate(8, n), "http://d.example/" + name,
                        DealContent(m_server.Url("/pic/" + name + ".jpg"),
                                    "http://b.example/" + name, "描述 " + name)});
    }
    m_server.Serve("/feed", BuildFeed(feed), "application/rss+xml");
    PollWorker worker(m_store, m_server.Url("/feed"));

    worker.PollCycle();

    const std::vector<DealItem> stored = StoredOldestFirst(m_store);
    ASSERT_EQ(stored.size(), 20u);
    for (int n = 1; n <= 20; ++n) {
        const DealItem& deal = stored[n - 1];
        const std::string name = "deal" + std::to_string(n);
        EXPECT_EQ(deal.msg_title, "标题 " + name);
        EXPECT_EQ(deal.msg_date, StoredDate(8, n));
        EXPECT_EQ(deal.msg_buyurl, "http://b.example/" + name);
        EXPECT_EQ(deal.msg_top, "");
        // The oldest deal got ID 1, so its picture is 1.jpg.
        EXPECT_EQ(deal.msg_picurl, ImagePath(std::to_string(n)));
        EXPECT_EQ(ReadFileBytes(ImagePath(std::to_string(n))), "jpeg of " + name);
    }
    // After the cycle the mark equals the newest deal's date, in stored form.
    EXPECT_EQ(FlagDate(m_store.DatabasePath()), StoredDate(8, 20));

    const std::vector<DealItem> queued = PopAll(m_store);
    ASSERT_EQ(queued.size(), 20u);
    for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(queued[n - 1].msg_title, "标题 deal" + std::to_string(n));
        // Queued deals carry the same local picture path as their rows.
        EXPECT_EQ(queued[n - 1].msg_picurl, ImagePath(std::to_string(n)));
        EXPECT_EQ(queued[n - 1].msg_desc, "描述 deal" + std::to_string(n) + " 购买");
    }

    // The same feed again: nothing stored, queued or fetched.
    worker.PollCycle();
    EXPECT_EQ(StoredOldestFirst(m_store).size(), 20u);
    EXPECT_EQ(m_store.QueuedDealCount(), 0u);
    // The second cycle fetched the feed again but no picture; CompletedCycles counts both cycles.
    EXPECT_EQ(m_server.RequestCount("/feed"), 2);
    EXPECT_EQ(m_server.RequestCount("/pic/deal1.jpg"), 1);
    EXPECT_EQ(worker.CompletedCycles(), 2u);
}

TEST_F(PollWorkerTest, ProcessFeedKeepsOnlyDealsNewerThanTheNewestStored) {
    const struct {
        const char* name;
        std::vector<FeedItem> first;   // processed first
        std::vector<FeedItem> second;  // then this
        bool queueing;
        std::vector<std::string> stored;  // titles, oldest first
        size_t queued;
    } cases[] = {
        {"equal dates: the first in the document wins",
         {{"a", RssDate(9, 0), "http://d/a", ""},
          {"b", RssDate(9, 0), "http://d/b", ""},
          {"c", RssDate(8, 0), "http://d/c", ""}},
         {},
         true,
         {"c", "a"},
         2},
        {"an unseen deal older than the newest stored is not stored",
         {{"new", RssDate(10, 0), "http://d/new", ""}},
         {{"old", RssDate(9, 0), "http://d/old", ""}, {"newer", RssDate(11, 0), "http://d/n", ""}},
         true,
         {"new", "newer"},
         2},
        {"queuing off: stored, not queued",
         {{"a", RssDate(9, 0), "http://d/a", ""}, {"b", RssDate(9, 1), "http://d/b", ""}},
         {},
         false,
         {"a", "b"},
         0},
        {"no pubDate: stored only while nothing is",
         {{"undated", std::nullopt, "http://d/u", ""},
          {"undated2", std::nullopt, "http://d/v", ""}},
         {{"dated", RssDate(0, 0), "http://d/d", ""}, {"undated3", std::nullopt, "http://d/w", ""}},
         true,
         {"undated", "dated"},
         2},
        {"unknown month words never reach the store",
         {{"german", "Sa, 01 Dez 2012 08:00:00 +0100", "http://d/g", ""},
          {"lower", "Sat, 01 dec 2012 08:00:00 +0800", "http://d/l", ""}},
         {},
         true,
         {},
         0},
        {"an empty text stores nothing", {}, {}, true, {}, 0},
    };
    for (const auto& c : cases) {
        // Each case gets its own install folder, so no mark or row carries over between cases.
        TempDir install;
        std::filesystem::create_directories(install / "1.0.3");
        ItemStore store;
        store.Open((install / "1.0.3" / "pavix").string());
        ASSERT_TRUE(store.IsReady());
        store.SetQueueNewDeals(c.queueing);

        // An empty list is passed as empty text, not as a feed with no items.
        ProcessFeed(store, c.first.empty() ? "" : BuildFeed(c.first));
        ProcessFeed(store, c.second.empty() ? "" : BuildFeed(c.second));

        std::vector<std::string> titles;
        for (const DealItem& deal : StoredOldestFirst(store)) titles.push_back(deal.msg_title);
        EXPECT_EQ(titles, c.stored) << c.name;
        EXPECT_EQ(store.QueuedDealCount(), c.queued) << c.name;
    }
}

// A deal whose insert fails must not be passed by a later deal of the same feed: the mark would
// move beyond it and it would never be stored.
TEST_F(PollWorkerTest, ProcessFeedStopsAtADealThatCouldNotBeStored) {
    // The document lists c, b, a, newest first; processing goes a, b, c.
    const std::string feed = BuildFeed({{"c", RssDate(9, 3), "http://d/c", ""},
                                        {"b", RssDate(9, 2), "http://d/b", ""},
                                        {"a", RssDate(9, 1), "http://d/a", ""}});
    // Another connection makes the insert of "b" fail, as a full disk or a lock would.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((m_install / "rcd").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "create trigger refuse before insert on items when new.msg_title='b' "
                           "begin select raise(abort, 'refused'); end",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    // a is stored and the mark moves to its date. b is refused, and c is not attempted.
    ProcessFeed(m_store, feed);
    std::vector<std::string> titles;
    for (const DealItem& deal : StoredOldestFirst(m_store)) titles.push_back(deal.msg_title);
    EXPECT_EQ(titles, std::vector<std::string>{"a"});
    EXPECT_EQ(FlagDate(m_store.DatabasePath()), StoredDate(9, 1));

    // Once the fault is gone the next run stores the rest, in order.
    ASSERT_EQ(sqlite3_exec(other, "drop trigger refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // a is now not newer than the mark and is skipped; b and c are stored in order.
    ProcessFeed(m_store, feed);
    titles.clear();
    for (const DealItem& deal : StoredOldestFirst(m_store)) titles.push_back(deal.msg_title);
    EXPECT_EQ(titles, (std::vector<std::string>{"a", "b", "c"}));
    // Three deals are queued: a from the first run, b and c from this one.
    EXPECT_EQ(PopAll(m_store).size(), 3u);
}

TEST_F(PollWorkerTest, GoesOnThroughServerFailuresAndStoresOnceTheServerAnswers) {
    const std::string feed =
        BuildFeed({{"恢复", RssDate(12, 0), "http://d.example/back",
                    DealContent(m_server.Url("/back.jpg"), "http://b.example/back", "x")}});
    m_server.Serve("/back.jpg", "picture", "image/jpeg");

    auto refusedServer = std::make_unique<LoopbackServer>();
    const std::string refused = refusedServer->Url("/feed");
    // The port is freed, so connecting to it is refused.
    refusedServer.reset();  // nothing listens on that port now

    const struct {
        const char* name;
        std::function<void()> breakServer;
        std::string address;
    } cases[] = {
        {"server down", [] {}, refused},
        {"status 500", [&] { m_server.ServeStatus("/feed", 500, feed); }, m_server.Url("/feed")},
        {"cut off", [&] { m_server.ServeCutOff("/feed", feed, feed.size() / 2); },
         m_server.Url("/feed")},
    };
    for (const auto& c : cases) {
        c.breakServer();
        // Each worker is destroyed at the end of its iteration, which stops it before the next
        // case breaks the server another way.
        PollWorker worker(m_store, c.address, 1ms);
        ASSERT_TRUE(worker.Start()) << c.name;
        // Three completed cycles show that failures neither stop the worker nor store anything.
        ASSERT_TRUE(worker.WaitForCycles(3, kPatience)) << c.name;
        EXPECT_TRUE(StoredOldestFirst(m_store).empty()) << c.name;
    }

    // A server that hangs mid-answer holds one cycle; once it answers, the deal is stored.
    m_server.ServeHanging("/feed", "<?xml version=\"1.0\"?><rss><channel>");
    PollWorker worker(m_store, m_server.Url("/feed"), 1ms);
    ASSERT_TRUE(worker.Start());
    WaitForRequest("/feed");
    // The hanging answer holds the first cycle open.
    EXPECT_EQ(worker.CompletedCycles(), 0u);
    // The full feed is served before the hanging answer is released, so the cycles after the held
    // one receive it.
    m_server.Serve("/feed", feed, "application/rss+xml");
    m_server.ReleaseHanging();
    // Waiting for three cycles ensures at least one cycle ran after the full feed was served.
    ASSERT_TRUE(worker.WaitForCycles(3, kPatience));
    const std::vector<DealItem> stored = StoredOldestFirst(m_store);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].msg_title, "恢复");
}

TEST_F(PollWorkerTest, StopEndsAHangingTransferAndThePause) {
    const std::string pictureFeed =
        BuildFeed({{"p", RssDate(13, 0), "http://d/p",
                    DealContent(m_server.Url("/slow.jpg"), "http://b/p", "")}});
    m_server.ServeHanging("/hang", "");
    m_server.ServeHanging("/half", "<rss><chan");
    m_server.ServeHanging("/slow.jpg", "\xff\xd8");
    m_server.Serve("/picture-feed", pictureFeed);
    m_server.Serve("/empty", "");
    const struct {
        const char* name;
        const char* feedPath;
        std::chrono::milliseconds interval;
        const char* hangingPath;  // stop once this was asked for; else after the first cycle
    } cases[] = {
        {"feed hangs before any byte", "/hang", 1ms, "/hang"},
        {"feed hangs mid-answer", "/half", 1ms, "/half"},
        {"picture hangs", "/picture-feed", 1ms, "/slow.jpg"},
        {"worker in its pause", "/empty", 1h, nullptr},
    };
    for (const auto& c : cases) {
        PollWorker worker(m_store, m_server.Url(c.feedPath), c.interval);
        ASSERT_TRUE(worker.Start()) << c.name;
        if (c.hangingPath) {
            WaitForRequest(c.hangingPath);
            // Zero completed cycles confirm the worker is stuck in the hanging transfer.
            EXPECT_EQ(worker.CompletedCycles(), 0u) << c.name;
        } else {
            ASSERT_TRUE(worker.WaitForCycles(1, kPatience)) << c.name;
        }

        // Stop returns while the server still hangs: it is released only afterwards.
        auto stopped = std::async(std::launch::async, [&] { worker.Stop(); });
        // Stop must return within kPatience while the server still hangs.
        EXPECT_EQ(stopped.wait_for(kPatience), std::future_status::ready) << c.name;
        // Released only after Stop, so Stop cannot have relied on the server finishing.
        m_server.ReleaseHanging();
        stopped.wait();
        EXPECT_FALSE(worker.Start()) << c.name;  // a stopped worker stays stopped
    }
}

TEST_F(PollWorkerTest, StartsOnceAndNotAfterStop) {
    m_server.Serve("/feed", "");
    {
        PollWorker worker(m_store, m_server.Url("/feed"), 1ms);
        EXPECT_TRUE(worker.Start());
        // A second Start on a running worker is refused.
        EXPECT_FALSE(worker.Start());
        EXPECT_TRUE(worker.WaitForCycles(2, kPatience));
    }  // the destructor stops and joins
    PollWorker never(m_store, m_server.Url("/feed"), 1ms);
    // Stop before any Start leaves the worker stopped for good, so Start is refused.
    never.Stop();
    EXPECT_FALSE(never.Start());
    EXPECT_FALSE(never.WaitForCycles(1, kPatience));  // returns at once: stopped
}

}  // namespace

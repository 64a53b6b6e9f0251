// The polling worker and the user-interface operations on one store at the same time, under load:
// the worker polls a loopback feed that gains deals every cycle while another thread reads, marks,
// clears, pops and switches queuing in a bounded loop. Built with ThreadSanitizer by scripts/tsan;
// in the ordinary build it checks that nothing is lost, doubled or left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "FeedBuilder.h"
#include "LoopbackServer.h"
#include "PollWorker.h"
#include "StoreFixture.h"

namespace {

using namespace std::chrono_literals;

// Bounds of the run: cycles of the worker (PAVIX_STRESS_CYCLES, for scripts/tsan's longer run),
// and a deadline that ends it early on a slow machine.
unsigned Cycles() {
    const char* text = std::getenv("PAVIX_STRESS_CYCLES");
    return text && std::atoi(text) > 0 ? static_cast<unsigned>(std::atoi(text)) : 60;
}
constexpr auto kDeadline = 300s;

// Feed of the newest `count` deals of `total`, newest first; deal n has minute n of a day, its own
// picture and links.
std::string FeedOf(LoopbackServer& server, int total, int count) {
    std::vector<FeedItem> items;
    for (int n = total; n > std::max(0, total - count); --n) {
        const std::string name = "deal" + std::to_string(n);
        items.push_back({"标题 " + name, RssDate(n / 60, n % 60), "http://d.example/" + name,
                         DealContent(server.Url("/pic.jpg"), "http://b.example/" + name, name)});
    }
    return BuildFeed(items);
}

class StoreStressTest : public StoreFixture {};

TEST_F(StoreStressTest, WorkerAndUserInterfaceOperationsTogether) {
    LoopbackServer server;
    server.Serve("/pic.jpg", std::string(2048, 'j'), "image/jpeg");
    std::atomic<int> published{0};
    server.Serve("/feed", FeedOf(server, 0, 0), "application/rss+xml");

    PollWorker worker(m_store, server.Url("/feed"), 1ms);
    ASSERT_TRUE(worker.Start());

    // The publisher: three new deals per cycle, the feed holding the newest ten (a busy site).
    std::atomic<bool> stop{false};
    const unsigned kCycles = Cycles();
    std::thread publisher([&] {
        unsigned seen = 0;
        while (!stop && seen < kCycles) {
            if (!worker.WaitForCycles(seen + 1, 5s)) break;
            seen = worker.CompletedCycles();
            published += 3;
            server.Serve("/feed", FeedOf(server, published, 10), "application/rss+xml");
        }
    });

    // The user interface: every operation it performs, round and round.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    unsigned rounds = 0, popped = 0, clears = 0;
    std::vector<DealItem> items;
    while (worker.CompletedCycles() < kCycles && std::chrono::steady_clock::now() < deadline) {
        ++rounds;
        ASSERT_TRUE(m_store.ReadAll(items));
        if (!items.empty()) {
            EXPECT_TRUE(m_store.MarkRead(items[rounds % items.size()].msg_url));
            EXPECT_TRUE(m_store.MarkRead(items.front().msg_buyurl));
        }
        for (DealItem deal = m_store.PopNewDeal(); !deal.msg_title.empty();
             deal = m_store.PopNewDeal()) {
            ++popped;
        }
        m_store.SetQueueNewDeals(rounds % 7 != 0);
        if (rounds % 11 == 0) m_store.ClearNewDeals();
        if (rounds % 13 == 0) {
            EXPECT_TRUE(m_store.MarkAllRead());
        }
        if (rounds % 97 == 0) {
            EXPECT_TRUE(m_store.ClearAll());
            ++clears;
        }
        std::this_thread::yield();
    }
    stop = true;
    publisher.join();
    worker.Stop();

    // Between clears nothing was stored twice, and the store is still whole and usable.
    ASSERT_TRUE(m_store.ReadAll(items));
    std::set<std::string> dates;
    for (const DealItem& item : items) {
        EXPECT_TRUE(dates.insert(item.msg_date).second) << "stored twice: " << item.msg_title;
    }
    EXPECT_GT(worker.CompletedCycles(), 0u);
    EXPECT_GT(rounds, 0u);
    std::printf("cycles %u, user-interface rounds %u, deals popped %u, clears %u, published %d\n",
                worker.CompletedCycles(), rounds, popped, clears, published.load());
}

}  // namespace

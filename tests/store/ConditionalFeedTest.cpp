// Conditional feed requests: a feed taken in whole is asked for again with its ETag and
// Last-Modified, and a 304 is a feed with nothing new. What ends up stored and queued is what
// fetching the whole feed every time gives.
#include <gtest/gtest.h>

#include <algorithm>

#include "FeedBuilder.h"
#include "HttpTransfer.h"
#include "LoopbackServer.h"
#include "PollWorker.h"
#include "StoreFixture.h"
#include "Transfers.h"

namespace {

std::string Feed(int items) {
    std::vector<FeedItem> feed;
    for (int i = 0; i < items; ++i) {
        feed.push_back({"deal " + std::to_string(i), RssDate(10, i),
                        "http://deals.example/" + std::to_string(i), ""});
    }
    return BuildFeed(feed);
}

std::vector<std::string> Titles(ItemStore& store) {
    std::vector<DealItem> items;
    EXPECT_TRUE(store.ReadAll(items));
    std::vector<std::string> titles;
    for (const DealItem& d : items) titles.push_back(d.msg_title + "|" + d.msg_top);
    return titles;
}

TEST(HttpGetConditional, SendsValidatorsBackAndTakesA304AsNothingNew) {
    LoopbackServer server;
    const std::string lastModified = "Tue, 15 Dec 2026 16:30:00 GMT";
    struct Case {
        const char* name;
        std::string etag;
        std::string lastModified;
    } cases[] = {
        {"both", "\"v1\"", lastModified},
        {"ETag only", "\"v1\"", ""},
        {"Last-Modified only", "", lastModified},
    };
    for (const Case& c : cases) {
        const std::string path = "/" + std::to_string(&c - cases);
        server.ServeWithValidators(path, "the feed", c.etag, c.lastModified);

        std::string body;
        HttpValidators got;
        bool notModified = true;
        ASSERT_TRUE(HttpGetConditional(server.Url(path), HttpValidators{}, AppendToBuffer, &body,
                                       nullptr, &got, &notModified))
            << c.name;
        EXPECT_FALSE(notModified) << c.name;
        EXPECT_EQ(body, "the feed") << c.name;
        EXPECT_EQ(got.etag, c.etag) << c.name;
        EXPECT_EQ(got.lastModified, c.lastModified) << c.name;
        EXPECT_EQ(server.LastRequestHeader(path, "If-None-Match"), "") << c.name;

        body.clear();
        ASSERT_TRUE(HttpGetConditional(server.Url(path), got, AppendToBuffer, &body, nullptr,
                                       nullptr, &notModified))
            << c.name;
        EXPECT_TRUE(notModified) << c.name;
        EXPECT_EQ(body, "") << c.name;
        EXPECT_EQ(server.LastRequestHeader(path, "If-None-Match"), c.etag) << c.name;
        EXPECT_EQ(server.LastRequestHeader(path, "If-Modified-Since"), c.lastModified) << c.name;
        EXPECT_EQ(server.NotModifiedCount(path), 1) << c.name;

        // Changed on the server: the whole new document, with its new validators.
        server.ServeWithValidators(path, "the new feed", c.etag.empty() ? "" : "\"v2\"",
                                   c.lastModified.empty() ? "" : "Wed, 16 Dec 2026 08:00:00 GMT");
        ASSERT_TRUE(HttpGetConditional(server.Url(path), got, AppendToBuffer, &body, nullptr, &got,
                                       &notModified))
            << c.name;
        EXPECT_FALSE(notModified) << c.name;
        EXPECT_EQ(body, "the new feed") << c.name;
        EXPECT_EQ(got.etag, c.etag.empty() ? "" : "\"v2\"") << c.name;
    }

    // A server that sends no validators: nothing to send back; an error status is still a
    // failed transfer.
    server.Serve("/plain", "plain");
    HttpValidators none{"stale", "stale"};
    std::string body;
    ASSERT_TRUE(HttpGetConditional(server.Url("/plain"), HttpValidators{}, AppendToBuffer, &body,
                                   nullptr, &none, nullptr));
    EXPECT_TRUE(none.Empty());
    server.ServeStatus("/gone", 500);
    bool notModified = true;
    EXPECT_FALSE(HttpGetConditional(server.Url("/gone"), HttpValidators{"\"v1\"", ""},
                                    AppendToBuffer, &body, nullptr, &none, &notModified));
    EXPECT_FALSE(notModified);
}

class ConditionalFeedTest : public StoreFixture {};

TEST_F(ConditionalFeedTest, AnUnchangedFeedIsNothingNewAndStoresWhatRefetchingStores) {
    LoopbackServer server;
    server.ServeWithValidators("/", Feed(5), "\"five\"", "Tue, 15 Dec 2026 16:30:00 GMT");
    server.Serve("/plain", Feed(5));  // the same feed from a server without validators

    // The same steps against both servers, each into a store of its own.
    TempDir otherInstall;
    std::filesystem::create_directories(otherInstall / "1.0.3");
    ItemStore plainStore;
    plainStore.Open((otherInstall / "1.0.3" / "pavix").string());
    PollWorker conditional(m_store, server.Url("/"));
    PollWorker plain(plainStore, server.Url("/plain"));
    auto cycleBoth = [&] {
        conditional.PollCycle();
        plain.PollCycle();
    };

    cycleBoth();
    EXPECT_EQ(Titles(m_store).size(), 5u);
    EXPECT_EQ(m_store.QueuedDealCount(), 5u);
    for (int i = 0; i < 3; ++i) cycleBoth();
    EXPECT_EQ(server.RequestCount("/"), 4);
    EXPECT_EQ(server.NotModifiedCount("/"), 3) << "asked with the validators, answered 304";
    EXPECT_EQ(server.LastRequestHeader("/", "If-None-Match"), "\"five\"");

    // Marked read while the feed stays the same: nothing comes back.
    ASSERT_TRUE(m_store.MarkRead("http://deals.example/2"));
    ASSERT_TRUE(plainStore.MarkRead("http://deals.example/2"));
    cycleBoth();
    EXPECT_EQ(Titles(m_store), Titles(plainStore));

    // A changed feed is taken in whole.
    server.ServeWithValidators("/", Feed(7), "\"seven\"", "Wed, 16 Dec 2026 08:00:00 GMT");
    server.Serve("/plain", Feed(7));
    cycleBoth();
    EXPECT_EQ(Titles(m_store).size(), 7u);
    EXPECT_EQ(Titles(m_store), Titles(plainStore));
    EXPECT_EQ(m_store.QueuedDealCount(), plainStore.QueuedDealCount());
    cycleBoth();
    EXPECT_EQ(server.NotModifiedCount("/"), 5);

    ASSERT_TRUE(m_store.ClearAll());
    ASSERT_TRUE(plainStore.ClearAll());
    cycleBoth();
    EXPECT_EQ(Titles(m_store), Titles(plainStore));
    EXPECT_TRUE(Titles(m_store).empty());
}

TEST_F(ConditionalFeedTest, AFeedLeftPartlyForLaterIsAskedForInWholeAgain) {
    const std::string feed = Feed(3);
    // Whole: nothing is left for a later cycle.
    EXPECT_TRUE(ProcessFeed(m_store, feed));
    EXPECT_TRUE(ProcessFeed(m_store, feed)) << "nothing newer: nothing left";
    EXPECT_TRUE(ProcessFeed(m_store, "")) << "no deals at all";
    // Stopped before the deals were offered: they are left for later, so the worker must not
    // send the validators of this feed, or an unchanged feed would never offer them again.
    TransferAbort stopping;
    stopping.Request();
    EXPECT_FALSE(ProcessFeed(m_store, Feed(5), &stopping));
    EXPECT_EQ(Titles(m_store).size(), 3u);
}

}  // namespace

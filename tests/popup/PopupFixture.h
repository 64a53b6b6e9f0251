// Shared by the popup tests: a real store in a fresh installation folder, deals and feed texts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DealItem.h"
#include "ItemStore.h"
#include "TempDir.h"

// A deal as the worker queues it. Dates are normalised ("<day> <dd> <mm> <yyyy> <time> ").
inline DealItem TipDeal(const std::string& title, const std::string& date = "",
                        const std::string& buy = "", const std::string& desc = "") {
    DealItem deal;
    deal.msg_title = title;
    deal.msg_date = date;
    deal.msg_url = "http://deals.example/page/" + title;
    deal.msg_buyurl = buy.empty() ? "http://shop.example/buy/" + title : buy;
    deal.msg_desc = desc;
    return deal;
}

struct FeedEntry {
    std::string title;
    std::string pubDate;  // RFC 822, as the site writes it
};

// An RSS document as the site serves it, items in the given order.
inline std::string FeedText(const std::vector<FeedEntry>& entries) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss><channel>\n";
    for (const FeedEntry& e : entries) {
        text += "<item><title>" + e.title + "</title><link>http://deals.example/" + e.title +
                "</link><pubDate>" + e.pubDate + "</pubDate></item>\n";
    }
    return text + "</channel></rss>\n";
}

// The store opened in <tmp>/1.0.3/pavix's data folder <tmp>/.
class PopupStoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_install / "1.0.3");
        m_store.Open((m_install / "1.0.3" / "pavix").string());
        ASSERT_TRUE(m_store.IsReady());
    }

    // Stores `deal` and queues it, as the worker does with queuing on; `picture` stands for the
    // file the store would have cached (the store itself only downloads).
    void StoreAndQueue(DealItem deal, const std::string& picture = "") {
        ASSERT_TRUE(m_store.InsertIfNew(deal)) << deal.msg_title;
        if (!picture.empty()) deal.msg_picurl = picture;
        m_store.PushNewDeal(deal);
    }

    TempDir m_install;
    ItemStore m_store;
};

// A store opened in a fresh installation folder: <tmp>/1.0.3/pavix is the executable, so the
// database and pictures land in <tmp>/.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "DealItem.h"
#include "ItemStore.h"
#include "TempDir.h"

inline DealItem MakeDeal(const std::string& title, const std::string& date,
                         const std::string& url = "", const std::string& buy = "") {
    DealItem item;
    item.msg_title = title;
    item.msg_date = date;
    item.msg_url = url.empty() ? "http://deals.example/" + title : url;
    item.msg_buyurl = buy;
    return item;
}

class StoreFixture : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_install / "1.0.3");
        m_store.Open(ExecutablePath());
        ASSERT_TRUE(m_store.IsReady());
    }
    std::string ExecutablePath() const { return (m_install / "1.0.3" / "pavix").string(); }

    TempDir m_install;
    ItemStore m_store;
};

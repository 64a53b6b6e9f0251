// A deal list on a real store: a fresh installation folder with its SQLite file, a polling worker
// aimed at a closed loopback port (it fetches nothing), a manual clock for the list's timers and
// a parent window that records the counts the list posts.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CFreeList.h"
#include "DealItem.h"
#include "ItemStore.h"
#include "PollWorker.h"
#include "TempDir.h"
#include "TimerHost.h"
#include "WindowMessages.h"

// The main window's stand-in: keeps every WM_LIST_UPDATED it receives.
class CountsWindow : public QWidget {
public:
    CountsWindow() { resize(515, 580); }
    std::vector<std::pair<int, int>> counts;  // (unread, total)

protected:
    bool event(QEvent* event) override {
        if (event->type() == WM_LIST_UPDATED) {
            auto* updated = static_cast<ListUpdatedEvent*>(event);
            counts.emplace_back(updated->Unread(), updated->Total());
            return true;
        }
        return QWidget::event(event);
    }
};

inline DealItem Deal(const std::string& title, const std::string& url = "",
                     const std::string& buy = "", const std::string& top = "",
                     const std::string& picture = "") {
    DealItem d;
    d.msg_title = title;
    d.msg_date = "Tue, 15 12 2026 16:30:00 ";
    d.msg_url = url.empty() ? "http://deals.example/" + title : url;
    d.msg_buyurl = buy.empty() ? "http://buy.example/" + title : buy;
    d.msg_top = top;
    d.msg_picurl = picture;
    return d;
}

class ListFixture : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_install / "1.0.3");
        m_store.Open((m_install / "1.0.3" / "pavix").string());
        ASSERT_TRUE(m_store.IsReady());
        m_parent.show();
    }
    void TearDown() override { m_list.reset(); }

    void MakeList() {
        m_list = std::make_unique<CFreeList>(m_store, m_worker, &m_parent, &m_timers);
        m_timers.SetTickHandler([this](int id) { m_list->OnTimer(id); });
    }

    // Appends a row as the worker would have stored it (IDs ascend, so it becomes the newest).
    void AddDeal(const DealItem& d) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_store.DatabasePath().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "insert into items(msg_picurl,msg_top,msg_title,msg_date,"
                                     "msg_url,msg_id,msg_buyurl) values(?,?,?,?,?,'',?)",
                                     -1, &insert, nullptr),
                  SQLITE_OK);
        const std::string* values[] = {&d.msg_picurl, &d.msg_top, &d.msg_title,
                                       &d.msg_date,   &d.msg_url, &d.msg_buyurl};
        for (int i = 0; i < 6; ++i) {
            sqlite3_bind_text(insert, i + 1, values[i]->c_str(), -1, SQLITE_TRANSIENT);
        }
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    void AddDeals(int count, const std::string& prefix = "deal") {
        for (int i = 0; i < count; ++i) AddDeal(Deal(prefix + std::to_string(i)));
    }

    // Delivers everything posted so far (reloads, then the counts they post).
    static void Flush() {
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
    }
    void Reload() {
        PostReloadList();
        Flush();
    }
    int StorePeriod() const { return m_timers.TimerPeriod(CFreeList::kStoreTimer); }
    // The entries newest first, as they are painted from the top.
    std::vector<const ListEntry*> TopDown() const {
        std::vector<const ListEntry*> out;
        for (auto it = m_list->Entries().rbegin(); it != m_list->Entries().rend(); ++it) {
            out.push_back(&*it);
        }
        return out;
    }

    TempDir m_install;
    ItemStore m_store;
    PollWorker m_worker{m_store, "http://127.0.0.1:1/"};
    ManualTimerHost m_timers;
    CountsWindow m_parent;
    std::unique_ptr<CFreeList> m_list;
};

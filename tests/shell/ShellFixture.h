// The main window on a real store: a fresh installation folder with its SQLite file, a polling
// worker aimed at a closed loopback port (never started: the list's clock is not advanced past
// its first second), and manual clocks for the list's and the popup's timers.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "CPavixDlg.h"
#include "DealItem.h"
#include "ItemStore.h"
#include "PollWorker.h"
#include "TempDir.h"
#include "TimerHost.h"
#include "UiLibrary.h"
#include "WindowMessages.h"

// Deal `n`: its date `n` minutes after 16:00, so a later number is a newer deal.
inline DealItem ShellDeal(int n) {
    char date[40];
    std::snprintf(date, sizeof date, "Tue, 15 12 2026 16:%02d:00 ", n % 60);
    DealItem deal;
    deal.msg_title = "优惠 " + std::to_string(n);
    deal.msg_date = date;
    deal.msg_url = "http://deals.example/" + std::to_string(n);
    deal.msg_buyurl = "http://buy.example/" + std::to_string(n);
    return deal;
}

// The count label's markup for the given counts.
inline std::u16string CountMarkup(int unread, int total) {
    return FormatMarkup(CPavixDlg::kCountMarkup, {unread, total});
}

class ShellFixture : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_install / "1.0.3");
        m_store.Open((m_install / "1.0.3" / "pavix").string());
        ASSERT_TRUE(m_store.IsReady());
    }
    void TearDown() override { m_dlg.reset(); }

    CPavixDlg& MakeWindow() {
        m_dlg =
            std::make_unique<CPavixDlg>(m_store, m_worker, nullptr, &m_listTimers, &m_tipTimers);
        m_listTimers.SetTickHandler([this](int id) { m_dlg->List().OnTimer(id); });
        m_tipTimers.SetTickHandler([this](int id) { m_dlg->TipWnd().OnTimer(id); });
        return *m_dlg;
    }
    // Shows the window and lets it paint, so that its links are in place.
    void ShowWindow() {
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        m_dlg->repaint();
    }
    // Stores deals first..last as the worker does (newest last), queuing each for the popup.
    void StoreDeals(int first, int last) {
        for (int n = first; n <= last; ++n) {
            DealItem deal = ShellDeal(n);
            ASSERT_TRUE(m_store.InsertIfNew(deal)) << n;
            m_store.PushNewDeal(deal);
        }
    }
    // Delivers everything posted so far (reloads, then the counts they post).
    static void Flush() {
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
    }
    void Reload() {
        QCoreApplication::postEvent(&m_dlg->List(), new QEvent(WM_RELOAD_LIST));
        Flush();
    }
    std::u16string CountText() const {
        return m_dlg->CountText() ? m_dlg->CountText()->GetMarkup() : u"(no label)";
    }
    // Clicks the middle of `text`'s link with the left button, as the user does: through the
    // window system, so a window blocked by a modal box does not get it.
    void ClickLink(const UiText* text) {
        ASSERT_NE(text, nullptr);
        const std::vector<QRect> areas = text->LinkAreas();
        ASSERT_FALSE(areas.empty());
        QTest::mouseClick(m_dlg->windowHandle(), Qt::LeftButton, {}, areas.front().center());
    }

    TempDir m_install;
    ItemStore m_store;
    PollWorker m_worker{m_store, "http://127.0.0.1:1/"};
    ManualTimerHost m_listTimers;
    ManualTimerHost m_tipTimers;
    std::unique_ptr<CPavixDlg> m_dlg;
};

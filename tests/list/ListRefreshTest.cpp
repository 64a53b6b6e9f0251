// The list following a real store on the manual clock: the worker's start, the store timer's
// periods, change detection by the newest title, reloads, and the counts posted to the parent.
#include "ListFixture.h"
#include "UiLibrary.h"

using Counts = std::vector<std::pair<int, int>>;

TEST_F(ListFixture, LoadingStateUntilTheFirstDeals) {
    MakeList();
    EXPECT_EQ(g_hListWnd, m_list.get());
    EXPECT_EQ(m_list->parentWidget(), &m_parent);
    EXPECT_EQ(m_list->geometry(), QRect(5, 115, 500, 425));
    EXPECT_TRUE(m_list->IsLoading());
    // The animated mark, centred: 16 x 16 at (242, 204).
    ASSERT_NE(m_list->LoadingSurface()->Widget(), nullptr);
    EXPECT_EQ(m_list->LoadingSurface()->Widget()->geometry(), QRect(242, 204, 16, 16));
    EXPECT_GT(m_list->LoadingPicture()->FrameCount(), 1);
    ASSERT_NE(m_list->LoadingCaption(), nullptr);
    EXPECT_EQ(m_list->LoadingCaption()->GetMarkup(), u"/c=0x666666/正在加载");
    EXPECT_EQ(m_timers.TimerPeriod(CFreeList::kStartWorkerTimer), 1000);
    EXPECT_EQ(StorePeriod(), 1000);

    // Timer 0 starts the worker once and goes; an empty store is read every second.
    m_timers.Advance(1000);
    EXPECT_EQ(m_timers.TimerPeriod(CFreeList::kStartWorkerTimer), 0);
    EXPECT_FALSE(m_worker.Start()) << "the list should have started the worker";
    for (int i = 0; i < 3; ++i) {
        m_timers.Advance(1000);
        EXPECT_EQ(StorePeriod(), 1000);
    }
    Flush();
    EXPECT_TRUE(m_list->IsLoading());
    EXPECT_TRUE(m_parent.counts.empty());

    // The first tick that finds a deal ends the loading state and rebuilds.
    AddDeal(Deal("first"));
    m_timers.Advance(1000);
    Flush();
    EXPECT_FALSE(m_list->IsLoading());
    EXPECT_EQ(m_list->findChildren<QWidget*>().size(), 2) << "only the two scroll bars are left";
    EXPECT_TRUE(m_list->LoadingCaption()->GetMarkup().empty());
    EXPECT_EQ(m_list->Entries().size(), 1u);
    EXPECT_EQ(m_parent.counts, (Counts{{1, 1}}));
}

TEST_F(ListFixture, StoreTimerFollowsTheCountAndReloads) {
    MakeList();
    AddDeals(9);
    m_timers.Advance(1000);
    Flush();
    EXPECT_EQ(m_list->Entries().size(), 9u);
    EXPECT_EQ(StorePeriod(), 2000) << "9 deals";
    EXPECT_EQ(m_parent.counts, (Counts{{9, 9}}));

    // Nothing new: no rebuild, nothing posted, still 2 s.
    m_timers.Advance(2000);
    Flush();
    EXPECT_EQ(m_parent.counts.size(), 1u);
    EXPECT_EQ(StorePeriod(), 2000);

    AddDeal(Deal("tenth", "", "", "1"));
    m_timers.Advance(2000);
    Flush();
    EXPECT_EQ(StorePeriod(), 10000) << "10 deals";
    EXPECT_EQ(m_parent.counts.back(), std::make_pair(9, 10)) << "unread, total";
    EXPECT_EQ(m_list->NewestTitle(), "tenth");

    // Marking read leaves the newest title alone: the timer does not rebuild, a reload does.
    m_store.MarkRead("http://deals.example/deal0");
    m_timers.Advance(10000);
    Flush();
    EXPECT_EQ(m_parent.counts.size(), 2u);
    Reload();
    EXPECT_EQ(m_parent.counts.back(), std::make_pair(8, 10));
    EXPECT_EQ(StorePeriod(), 10000);

    // A reload of an emptied store empties the list, posts 0 and 0, keeps the key and waits
    // 10 s; the tick that then finds nothing goes back to 1 s.
    m_store.ClearAll();
    Reload();
    EXPECT_TRUE(m_list->Entries().empty());
    EXPECT_EQ(m_parent.counts.back(), std::make_pair(0, 0));
    EXPECT_EQ(m_list->NewestTitle(), "tenth");
    EXPECT_EQ(StorePeriod(), 10000);
    m_timers.Advance(10000);
    EXPECT_EQ(StorePeriod(), 1000);
    EXPECT_FALSE(m_list->IsLoading()) << "there is no way back to the loading state";

    // A deal titled like the old newest one is not shown by the timer...
    AddDeal(Deal("tenth"));
    m_timers.Advance(1000);
    Flush();
    EXPECT_TRUE(m_list->Entries().empty());
    EXPECT_EQ(StorePeriod(), 2000);
    // ...until the newest title changes.
    AddDeal(Deal("eleventh"));
    m_timers.Advance(2000);
    Flush();
    EXPECT_EQ(m_list->Entries().size(), 2u);
    EXPECT_EQ(m_parent.counts.back(), std::make_pair(2, 2));
}

TEST_F(ListFixture, TitleRulesOfChangeDetection) {
    MakeList();
    // A newest deal without a title ends the loading state but builds nothing.
    AddDeal(Deal(""));
    m_timers.Advance(1000);
    Flush();
    EXPECT_FALSE(m_list->IsLoading());
    EXPECT_TRUE(m_list->Entries().empty());
    EXPECT_TRUE(m_parent.counts.empty());

    AddDeal(Deal("A"));
    m_timers.Advance(2000);
    Flush();
    EXPECT_EQ(m_parent.counts, (Counts{{2, 2}}));

    // A new deal with the same title as the newest: no rebuild.
    AddDeal(Deal("A", "http://deals.example/other"));
    m_timers.Advance(2000);
    Flush();
    EXPECT_EQ(m_parent.counts.size(), 1u);
    EXPECT_EQ(m_list->Entries().size(), 2u);

    // The comparison is byte for byte.
    AddDeal(Deal("A "));
    m_timers.Advance(2000);
    Flush();
    EXPECT_EQ(m_parent.counts.back(), std::make_pair(4, 4));
}

TEST_F(ListFixture, UnreadableStoreReadsAsEmpty) {
    m_store.Close();
    MakeList();
    m_timers.Advance(5000);
    Reload();
    EXPECT_EQ(m_parent.counts, (Counts{{0, 0}}));
    EXPECT_TRUE(m_list->IsLoading());
    m_timers.Advance(10000);
    EXPECT_EQ(StorePeriod(), 1000);
}

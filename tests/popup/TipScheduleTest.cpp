/*
 * Drives the popup schedule on a manual clock over a real store: TipSchedule takes deals from the
 * store's queue on TIMER_NEXT ticks, hands them to a recording view and hides them on TIMER_HIDE.
 * Each test queues deals, advances the clock to exact milliseconds and checks what was shown and
 * whether the popup is visible. Together the tests cover the first-deal delay, the interval,
 * hiding after a show or a mouse movement, dropped untitled deals, switching off and interval
 * commands.
 */
#include "TipSchedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PollWorker.h"
#include "PopupFixture.h"
#include "TimerHost.h"

namespace {

// The window side: what was shown, and whether the popup is visible now.
class RecordingView : public TipView {
public:
    // Titles are kept in show order so tests can compare whole sequences; each show makes the
    // popup visible.
    void ShowDeal(const DealItem& deal) override {
        shown.push_back(deal.msg_title);
        visible = true;
    }
    void HideTip() override { visible = false; }

    std::vector<std::string> shown;
    bool visible = false;
};

class TipScheduleTest : public PopupStoreTest {
protected:
    void SetUp() override {
        PopupStoreTest::SetUp();
        // Every timer that fires while the clock advances reaches the schedule by its id.
        m_timers.SetTickHandler([this](int id) { m_schedule.OnTimer(id); });
        m_schedule.Start();
    }

    // Advances to absolute time `ms` since the start.
    void RunUntil(int64_t ms) {
        ASSERT_GE(ms, m_timers.Now());
        // Advance takes a duration, so the absolute target becomes the gap from the current time;
        // a target in the past fails the assertion.
        m_timers.Advance(ms - m_timers.Now());
    }

    // Runs from `from` to `to`, sampling visibility every 500 ms: was it hidden at any sample?
    bool HiddenAnywhere(int64_t from, int64_t to) {
        bool hidden = false;
        // Samples include both ends; the clock stops at the last sample, which is `to` only when
        // the span is a multiple of 500 ms.
        for (int64_t t = from; t <= to; t += 500) {
            RunUntil(t);
            hidden = hidden || !m_view.visible;
        }
        return hidden;
    }

    ManualTimerHost m_timers;
    RecordingView m_view;
    // Declared after m_timers and m_view, which it takes by reference, so both are built before
    // it; m_store belongs to the base fixture and is built earlier still.
    TipSchedule m_schedule{m_store, m_timers, m_view};
};

const char kDay1[] = "Mon, 10 09 2012 10:00:00 ";
const char kDay2[] = "Tue, 11 09 2012 10:20:30 ";
const char kDay3[] = "Wed, 12 09 2012 08:00:00 ";

TEST_F(TipScheduleTest, FirstDealAboutOneSecondAfterItIsQueuedThenOnePerIntervalOldestFirst) {
    RunUntil(4300);  // ticks every second while the queue is empty
    EXPECT_TRUE(m_view.shown.empty());
    StoreAndQueue(TipDeal("old", kDay1));
    StoreAndQueue(TipDeal("mid", kDay2));
    StoreAndQueue(TipDeal("new", kDay3));

    RunUntil(4999);
    EXPECT_TRUE(m_view.shown.empty());
    // The deals were queued at 4.3 s and the next one-second tick falls at 5 s; the oldest date
    // goes first.
    RunUntil(5000);
    EXPECT_EQ(m_view.shown, std::vector<std::string>{"old"});

    RunUntil(19999);  // the interval, 15 s, now applies
    EXPECT_EQ(m_view.shown.size(), 1u);
    RunUntil(20000);
    // After the first show the period is 15 s: "mid" at 20 s, "new" at 35 s.
    RunUntil(35000);
    EXPECT_EQ(m_view.shown, (std::vector<std::string>{"old", "mid", "new"}));

    // An empty queue keeps the interval: a deal queued now waits for the next tick.
    RunUntil(40000);
    StoreAndQueue(TipDeal("later", "Thu, 13 09 2012 08:00:00 "));
    RunUntil(49999);
    EXPECT_EQ(m_view.shown.size(), 3u);
    // 35 s + 15 s: the tick at 50 s picks up the deal queued at 40 s.
    RunUntil(50000);
    EXPECT_EQ(m_view.shown.back(), "later");
}

TEST_F(TipScheduleTest, HidesSixteenSecondsAfterTheLastShowOrMouseMovement) {
    StoreAndQueue(TipDeal("one", kDay1));
    RunUntil(1000);
    ASSERT_TRUE(m_view.visible);
    RunUntil(16999);
    EXPECT_TRUE(m_view.visible);
    RunUntil(17000);
    EXPECT_FALSE(m_view.visible);
    EXPECT_EQ(m_timers.TimerPeriod(TIMER_HIDE), 0) << "hide timer is one-shot";

    StoreAndQueue(TipDeal("two", kDay2));
    RunUntil(31000);  // next tick at 1 s + 2 x 15 s
    ASSERT_TRUE(m_view.visible);
    RunUntil(40000);
    m_schedule.OnMouseMove();  // movement restarts the hiding and the next deal
    StoreAndQueue(TipDeal("three", kDay3));
    RunUntil(54999);  // without the movement it would have hidden at 47 s
    EXPECT_TRUE(m_view.visible);
    EXPECT_EQ(m_view.shown.size(), 2u) << "next deal waits a full interval after movement";
    RunUntil(55000);
    EXPECT_EQ(m_view.shown.back(), "three");

    RunUntil(60000);
    m_schedule.OnMouseMove();  // then the mouse rests: hidden 16 s after this movement
    RunUntil(75999);
    EXPECT_TRUE(m_view.visible);
    // Hiding falls 16 s after the movement at 60 s; the show of "three" at 55 s alone would have
    // hidden it at 71 s.
    RunUntil(76000);
    EXPECT_FALSE(m_view.visible);
}

TEST_F(TipScheduleTest, WithAFullQueueOnlyIntervalsLongerThanTheShowTimeHideBetweenDeals) {
    const struct {
        int interval;
        bool hidesBetween;
    } cases[] = {{15, false}, {30, true}, {45, true}, {60, true}};
    int day = 1;
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) {
            // `day` runs on across cases, so every deal has a new title and date and InsertIfNew
            // accepts it.
            StoreAndQueue(TipDeal("deal" + std::to_string(day),
                                  "Mon, " + std::to_string(day) + " 10 2012 10:00:00 "));
            ++day;
        }
        // SetInterval restarts the countdown, so the first of the four shows exactly one interval
        // after `start`.
        ASSERT_TRUE(m_schedule.SetInterval(c.interval));
        const int64_t start = m_timers.Now();
        const size_t before = m_view.shown.size();
        RunUntil(start + c.interval * 1000);  // the first of the four
        ASSERT_TRUE(m_view.visible) << c.interval;
        // Samples run from the first show to the fourth, at start + 4 intervals.
        EXPECT_EQ(HiddenAnywhere(start + c.interval * 1000, start + 4 * c.interval * 1000),
                  c.hidesBetween)
            << c.interval;
        EXPECT_EQ(m_view.shown.size(), before + 4) << c.interval;
        RunUntil(m_timers.Now() + 16000);  // the last one goes
        EXPECT_FALSE(m_view.visible) << c.interval;
    }
}

TEST_F(TipScheduleTest, AnUntitledDealIsDroppedAndTheTimerKeepsItsPeriod) {
    DealItem untitled = TipDeal("", kDay1);
    // The untitled deal is queued without being stored, ahead of the titled one.
    m_store.PushNewDeal(untitled);
    StoreAndQueue(TipDeal("titled", kDay2));
    RunUntil(1000);
    EXPECT_TRUE(m_view.shown.empty());
    EXPECT_FALSE(m_view.visible);
    // The tick at 1 s consumes only the untitled deal, shows nothing and keeps the first-deal
    // period, so "titled" follows at 2 s.
    EXPECT_EQ(m_timers.TimerPeriod(TIMER_NEXT), kFirstDealPeriodMs);
    EXPECT_EQ(m_store.QueuedDealCount(), 1u);
    RunUntil(2000);
    EXPECT_EQ(m_view.shown, std::vector<std::string>{"titled"});
}

TEST_F(TipScheduleTest, OffThenOnAnnouncesOnlyDealsStoredAfterwards) {
    ProcessFeed(m_store, FeedText({{"before", "Mon, 10 Sep 2012 10:00:00 +0800"}}));
    ASSERT_EQ(m_store.QueuedDealCount(), 1u);
    m_schedule.SwitchOff();
    // Switching off empties the queue and stops TIMER_NEXT, shown by its period of 0.
    EXPECT_EQ(m_store.QueuedDealCount(), 0u);
    EXPECT_EQ(m_timers.TimerPeriod(TIMER_NEXT), 0);
    ProcessFeed(m_store, FeedText({{"whileOff", "Tue, 11 Sep 2012 10:00:00 +0800"}}));
    // "whileOff" is stored but not queued, so nothing shows however long the clock runs.
    RunUntil(100000);
    EXPECT_TRUE(m_view.shown.empty());

    ASSERT_TRUE(m_schedule.SetInterval(30));
    // The interval command switched queuing back on.
    EXPECT_TRUE(m_store.QueueNewDeals());
    // "whileOff" is already stored, so only "after" is new and queued; it shows one 30 s interval
    // after the command, at 130 s.
    ProcessFeed(m_store, FeedText({{"after", "Wed, 12 Sep 2012 10:00:00 +0800"},
                                   {"whileOff", "Tue, 11 Sep 2012 10:00:00 +0800"}}));
    RunUntil(129999);
    EXPECT_TRUE(m_view.shown.empty());
    RunUntil(130000);
    EXPECT_EQ(m_view.shown, std::vector<std::string>{"after"});
}

TEST_F(TipScheduleTest, SwitchingOffHidesAShownDeal) {
    StoreAndQueue(TipDeal("one", kDay1));
    RunUntil(1000);
    ASSERT_TRUE(m_view.visible);
    m_schedule.SwitchOff();
    EXPECT_FALSE(m_view.visible);
    // Switching off also stops the store from queuing new deals.
    EXPECT_FALSE(m_store.QueueNewDeals());
}

TEST_F(TipScheduleTest, AnIntervalCommandRestartsTheCountdownAndRejectsNonPositivePeriods) {
    RunUntil(10000);
    ASSERT_TRUE(m_schedule.SetInterval(30));
    RunUntil(20000);
    ASSERT_TRUE(m_schedule.SetInterval(30));  // the same again: 30 s from now
    // The repeated command at 20 s restarts the countdown instead of keeping the 20 s left from
    // the first one.
    EXPECT_EQ(m_timers.Remaining(TIMER_NEXT), 30000);
    EXPECT_EQ(m_schedule.Interval(), 30);

    // Rejected values leave the interval and TIMER_NEXT's period untouched.
    for (int bad : {0, -15}) {
        EXPECT_FALSE(m_schedule.SetInterval(bad)) << bad;
        EXPECT_EQ(m_schedule.Interval(), 30) << bad;
        EXPECT_EQ(m_timers.TimerPeriod(TIMER_NEXT), 30000) << bad;
    }
}

}  // namespace

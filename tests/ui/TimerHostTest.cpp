// Window timers: the manual test clock the window tests drive, and the Qt timers behind it.
#include <gtest/gtest.h>

#include <QTest>
#include <utility>
#include <vector>

#include "TimerHost.h"

namespace {

using Tick = std::pair<int64_t, int>;  // (time, id)

TEST(ManualTimerHost, FiresDueTicksInTimeOrder) {
    std::vector<Tick> ticks;
    ManualTimerHost host;
    host.SetTickHandler([&](int id) { ticks.emplace_back(host.Now(), id); });
    host.SetTimer(2, 1000);
    host.SetTimer(1, 400);
    EXPECT_EQ(host.Advance(999), 2);
    EXPECT_EQ(ticks, (std::vector<Tick>{{400, 1}, {800, 1}}));
    EXPECT_EQ(host.Now(), 999);
    EXPECT_EQ(host.Remaining(2), 1);
    ticks.clear();
    // A tick due exactly at the end fires; ticks due together go in the order they were set.
    EXPECT_EQ(host.Advance(201), 2);
    EXPECT_EQ(ticks, (std::vector<Tick>{{1000, 2}, {1200, 1}}));
    ticks.clear();
    host.SetTimer(3, 100);
    host.SetTimer(4, 100);
    host.Advance(100);
    EXPECT_EQ(ticks, (std::vector<Tick>{{1300, 3}, {1300, 4}}));
}

TEST(ManualTimerHost, SetReplacesAndKillStops) {
    int ticks = 0;
    ManualTimerHost host([&](int) { ++ticks; });
    host.SetTimer(1, 1000);
    host.Advance(900);
    host.SetTimer(1, 1000);  // restarted: the next tick is 1000 from now
    EXPECT_EQ(host.Remaining(1), 1000);
    host.Advance(999);
    EXPECT_EQ(ticks, 0);
    host.Advance(1);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(host.TimerPeriod(1), 1000);
    host.KillTimer(1);
    host.KillTimer(9);  // not running: nothing
    EXPECT_EQ(host.TimerPeriod(1), 0);
    EXPECT_EQ(host.Remaining(1), -1);
    EXPECT_EQ(host.Advance(60000), 0);
}

TEST(ManualTimerHost, HandlersMayKillAndRestartTimers) {
    // The list's pattern: timer 0 starts the worker once and kills itself; timer 1 is killed at
    // each tick and started again with a period it chooses.
    std::vector<Tick> ticks;
    ManualTimerHost host;
    int reads = 0;
    host.SetTickHandler([&](int id) {
        ticks.emplace_back(host.Now(), id);
        host.KillTimer(id);
        if (id == 1) host.SetTimer(1, ++reads < 3 ? 1000 : 10000);
    });
    host.SetTimer(0, 1000);
    host.SetTimer(1, 1000);
    host.Advance(15000);
    EXPECT_EQ(ticks, (std::vector<Tick>{{1000, 0}, {1000, 1}, {2000, 1}, {3000, 1}, {13000, 1}}));
    EXPECT_EQ(host.TimerPeriod(0), 0);
    EXPECT_EQ(host.TimerPeriod(1), 10000);

    // The popup's pattern: a one-shot hide timer restarted by every mouse movement.
    std::vector<Tick> hides;
    ManualTimerHost popup;
    popup.SetTickHandler([&](int id) {
        hides.emplace_back(popup.Now(), id);
        popup.KillTimer(id);
    });
    popup.SetTimer(1, 16000);
    popup.Advance(10000);
    popup.SetTimer(1, 16000);  // the mouse moved
    popup.Advance(15999);
    EXPECT_TRUE(hides.empty());
    popup.Advance(1);
    EXPECT_EQ(hides, (std::vector<Tick>{{26000, 1}}));
}

TEST(QtTimerHost, TicksThroughTheEventLoop) {
    std::vector<int> ticks;
    QtTimerHost host([&](int id) { ticks.push_back(id); });
    EXPECT_EQ(host.TimerPeriod(5), 0);
    host.SetTimer(5, 1);
    EXPECT_EQ(host.TimerPeriod(5), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ticks.empty(); }, 5000));
    EXPECT_EQ(ticks.front(), 5);
    host.SetTimer(5, 60000);  // replaced, not a second timer
    EXPECT_EQ(host.TimerPeriod(5), 60000);
    host.KillTimer(5);
    EXPECT_EQ(host.TimerPeriod(5), 0);
}

}  // namespace

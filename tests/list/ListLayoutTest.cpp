// The list's arithmetic without a window: entry geometry, scroll bars, scroll steps and limits,
// the store timer's periods, and change detection.
#include "ListLayout.h"

#include <gtest/gtest.h>

TEST(ListLayoutEntry, PlacesPartsOnMeasuredHeights) {
    struct Case {
        const char* name;
        EntryMeasures m;
        int dateY, buttonsY, buyX, height, right;
    };
    const Case cases[] = {
        // One-line title and date: the picture (to 91) is the lowest part, height 91 + 15.
        {"one line", {200, 18, 17, 78, 22}, 31, 53, 213, 106, 325},
        // Buttons end exactly at 91: still 106.
        {"buttons end at 91", {100, 30, 21, 78, 22}, 43, 69, 213, 106, 225},
        // A wrapped title pushes date and buttons down: buttons end at 8+60+5+17+5+22 = 117.
        {"wrapped title", {325, 60, 17, 78, 22}, 73, 95, 213, 132, 450},
        // The second button follows the first one's measured width.
        {"wide first button", {10, 18, 17, 100, 22}, 31, 53, 235, 106, 135},
    };
    for (const Case& c : cases) {
        // The numbers trace as follows: the date sits at 8 plus the second measure plus 5 (8+18+5
        // = 31), and the buttons sit at the date plus the third measure plus 5 (31+17+5 = 53). The
        // buy button starts at 125 plus the fourth measure plus 10 (125+78+10 = 213), and the
        // right edge is 125 plus the first measure (325). The height is the larger of the buttons'
        // end (53+22 = 75) and 91, plus 15, which gives 106.
        const EntryGeometry g = LayoutEntry(c.m);
        EXPECT_EQ(g.titleX, 125) << c.name;
        EXPECT_EQ(g.titleY, 8) << c.name;
        EXPECT_EQ(g.dateX, 125) << c.name;
        EXPECT_EQ(g.dateY, c.dateY) << c.name;
        EXPECT_EQ(g.detailsX, 125) << c.name;
        EXPECT_EQ(g.detailsY, c.buttonsY) << c.name;
        EXPECT_EQ(g.buyY, c.buttonsY) << c.name;
        EXPECT_EQ(g.buyX, c.buyX) << c.name;
        EXPECT_EQ(g.rect, (ListRect{0, 0, c.right, c.height})) << c.name;
    }
}

TEST(ListLayoutScroll, DecidesBars) {
    constexpr int kBar = 17;
    struct Case {
        const char* name;
        int clientW, clientH, contentH;
        bool vBar, hBar;
        ListRect view;
    };
    const Case cases[] = {
        {"four entries fit 425", 500, 425, 424, false, false, {0, 0, 500, 425}},
        {"exactly the view's height", 500, 425, 425, false, false, {0, 0, 500, 425}},
        {"fifth entry brings the bar", 500, 425, 530, true, false, {0, 0, 483, 425}},
        {"narrow list: horizontal only", 440, 425, 100, false, true, {0, 0, 440, 408}},
        {"vertical bar makes it too narrow", 460, 425, 530, true, true, {0, 0, 443, 408}},
        // The horizontal bar shortens the view so that the content no longer fits: both bars.
        {"horizontal bar brings the vertical", 400, 425, 420, true, true, {0, 0, 383, 408}},
        {"wide enough with the bar", 467, 425, 530, true, false, {0, 0, 450, 425}},
    };
    for (const Case& c : cases) {
        // Content is 450 wide in every case, and a bar of 17 takes its size off the view. With a
        // width of 460, 460 - 17 = 443 is under 450, so the horizontal bar follows; with 467, 467
        // - 17 = 450 still fits. A horizontal bar leaves 425 - 17 = 408 of height, which content
        // of 420 no longer fits, so the vertical bar follows. Content exactly as high as the view
        // needs no bar.
        const ScrollLayout l = ComputeScrollLayout(c.clientW, c.clientH, c.contentH, kBar, kBar);
        EXPECT_EQ(l.content, (ListRect{0, 0, 450, c.contentH})) << c.name;
        EXPECT_EQ(l.vBarShown, c.vBar) << c.name;
        EXPECT_EQ(l.hBarShown, c.hBar) << c.name;
        EXPECT_EQ(l.view, c.view) << c.name;
    }
}

TEST(ListLayoutScroll, StepsAndLimits) {
    // Content 530 in a view of 425: the largest position is 530 - 425 + 1 = 106.
    EXPECT_EQ(MaxScrollPos(530, 425), 106);
    // Content shorter than the view gives 0 (424 - 425 + 1), content equal to it gives 1, and an
    // empty list is held at 0 rather than going negative.
    EXPECT_EQ(MaxScrollPos(424, 425), 0);
    EXPECT_EQ(MaxScrollPos(425, 425), 1);
    EXPECT_EQ(MaxScrollPos(0, 425), 0);

    struct Case {
        const char* name;
        int pos;
        ScrollRequest request;
        int thumb;
        int content, view;
        int expected;
    };
    const Case cases[] = {
        {"line down", 0, ScrollRequest::LineForward, 0, 530, 425, 15},
        {"line up", 30, ScrollRequest::LineBack, 0, 530, 425, 15},
        {"page down", 0, ScrollRequest::PageForward, 0, 530, 425, 35},
        {"page up", 50, ScrollRequest::PageBack, 0, 530, 425, 15},
        {"page down clamps at the end", 100, ScrollRequest::PageForward, 0, 530, 425, 106},
        {"line up clamps at 0", 10, ScrollRequest::LineBack, 0, 530, 425, 0},
        {"thumb track", 0, ScrollRequest::ThumbTrack, 77, 530, 425, 77},
        {"thumb position past the end", 0, ScrollRequest::ThumbPosition, 500, 530, 425, 106},
        {"other requests do not move", 40, ScrollRequest::Other, 0, 530, 425, 40},
        {"other requests still clamp", 300, ScrollRequest::Other, 0, 530, 425, 106},
        {"list that fits stays at 0", 0, ScrollRequest::PageForward, 0, 424, 425, 0},
        {"horizontal: 450 in 400", 0, ScrollRequest::PageForward, 0, 450, 400, 35},
        {"horizontal end", 40, ScrollRequest::PageForward, 0, 450, 400, 51},
    };
    for (const Case& c : cases) {
        // A line moves 15 and a page 35, not a view's height. Every result is clamped between 0
        // and MaxScrollPos, so page down from 100 stops at 106, and 450 wide in a view of 400
        // stops at 51, short of 40 + 35. Thumb requests take the thumb's value; other requests
        // keep the position but still clamp it.
        EXPECT_EQ(ApplyScrollRequest(c.pos, c.request, c.thumb, c.content, c.view), c.expected)
            << c.name;
    }
}

TEST(ListLayoutScroll, WheelIsOneStepPerMessage) {
    struct Case {
        const char* name;
        int pos, delta, content, view, expected;
    };
    const Case cases[] = {
        {"towards the user", 0, -120, 530, 425, 35},
        {"small delta is a whole step", 0, -1, 530, 425, 35},
        {"big delta is a whole step", 0, -960, 530, 425, 35},
        {"away from the user", 70, 120, 530, 425, 35},
        {"zero counts as up", 70, 0, 530, 425, 35},
        {"clamped at the end", 100, -120, 530, 425, 106},
        {"clamped at the top", 10, 120, 530, 425, 0},
        {"fits its view", 0, -120, 424, 425, 0},
    };
    for (const Case& c : cases) {
        // The size of the delta is ignored: any negative delta moves one page step of 35 forward,
        // and zero or a positive delta moves 35 back, with the same clamps applied.
        EXPECT_EQ(ApplyWheel(c.pos, c.delta, c.content, c.view), c.expected) << c.name;
    }
}

TEST(ListLayoutRefresh, StoreTimerPeriods) {
    const std::pair<int, int> cases[] = {{-1, 1000}, {0, 1000},   {1, 2000},
                                         {9, 2000},  {10, 10000}, {5000, 10000}};
    // A count below one gives 1 s, one to nine give 2 s, and ten or more give 10 s.
    for (auto [count, period] : cases) EXPECT_EQ(NextStorePeriodMs(count), period) << count;
}

TEST(ListLayoutRefresh, ChangeDetectionByNewestTitle) {
    auto deal = [](const char* title, const char* top = "") {
        DealItem d;
        d.msg_title = title;
        d.msg_top = top;
        return d;
    };
    struct Case {
        const char* name;
        std::vector<DealItem> deals;
        std::string key;
        bool changed;
    };
    const Case cases[] = {
        {"no deals", {}, "", false},
        {"first deals, empty key", {deal("A")}, "", true},
        {"same newest title", {deal("A"), deal("B")}, "A", false},
        {"older deal's title does not count", {deal("A"), deal("C")}, "C", true},
        {"empty newest title against empty key", {deal("")}, "", false},
        {"byte for byte: trailing space", {deal("A ")}, "A", true},
        {"byte for byte: case", {deal("a")}, "A", true},
    };
    for (const Case& c : cases) {
        // Only the first deal's title is compared with the key, byte for byte. An empty list is
        // never a change, and an empty title equals an empty key.
        EXPECT_EQ(NewestTitleChanged(c.deals, c.key), c.changed) << c.name;
    }
    // Deals with an empty top field count as unread, which here means a and c.
    EXPECT_EQ(CountUnread({deal("a"), deal("b", "1"), deal("c"), deal("d", "1")}), 2);
    EXPECT_EQ(CountUnread({}), 0);
}

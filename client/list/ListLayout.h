// The deal list's arithmetic, free of any window: where an entry's parts go, whether the list
// needs its scroll bars, how far a scroll request or a wheel step moves the view, and when the
// store timer ticks next. CFreeList calls these and paints; tests call them directly.
// Pure functions: any thread.
#pragma once

#include <string>
#include <vector>

#include "DealItem.h"

// A rectangle as the list keeps it: right and bottom are exclusive, so width = right - left.
struct ListRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const ListRect&) const = default;
};

// ---- Entries ----

inline constexpr int kEntryTextX = 125;      // left edge of title, date and first button
inline constexpr int kEntryTextTop = 8;      // top of the title
inline constexpr int kEntryGap = 5;          // between title, date and the button row
inline constexpr int kEntryButtonGap = 10;   // between the two buttons
inline constexpr int kEntryTextWidth = 325;  // wrapping width of title and date
inline constexpr int kEntryPictureX = 10;    // the picture's top-left corner
inline constexpr int kEntryPictureY = 10;
inline constexpr int kEntryPictureSize = 81;   // pictures are drawn stretched to 81 x 81
inline constexpr int kEntryBottomMargin = 15;  // below the lowest part of an entry
inline constexpr int kEntryMinHeight = kEntryPictureY + kEntryPictureSize + kEntryBottomMargin;

// What the UI library measured for an entry's texts, in pixels.
struct EntryMeasures {
    int titleWidth = 0;
    int titleHeight = 0;
    int dateHeight = 0;
    int detailsWidth = 0;
    int detailsHeight = 0;
};

// Where an entry's parts go, relative to its top-left corner, and its rectangle (0, 0, right,
// height).
struct EntryGeometry {
    int titleX = 0, titleY = 0;
    int dateX = 0, dateY = 0;
    int detailsX = 0, detailsY = 0;
    int buyX = 0, buyY = 0;
    ListRect rect;
};

// Title at (125, 8), the date 5 below it, the button row 5 below the date, the second button 10
// right of the first. The height covers the picture (to 91), the texts and the buttons, plus 15.
EntryGeometry LayoutEntry(const EntryMeasures& m);

// ---- The list's layout and scrolling ----

inline constexpr int kContentWidth = 450;    // every entry is laid out in 450 pixels
inline constexpr int kSeparatorRight = 460;  // right end of the separator lines (content x)
inline constexpr int kLineStep = 15;         // scroll bar arrows
inline constexpr int kPageStep = 35;         // scroll bar trough clicks and one wheel step

// The outcome of RecalcLayout for a list that has entries.
struct ScrollLayout {
    ListRect content;  // (0, 0, 450, sum of the entry heights)
    ListRect view;     // the client area left for the entries once the bars took their room
    bool vBarShown = false;
    bool hBarShown = false;
};

// Decides both bars for a client area of clientWidth x clientHeight and content of the given
// height; vBarWidth and hBarHeight are the style's scroll bar sizes. The vertical bar is tested
// first, the horizontal one against the narrowed view, then the vertical one again against the
// shortened view.
ScrollLayout ComputeScrollLayout(int clientWidth, int clientHeight, int contentHeight,
                                 int vBarWidth, int hBarHeight);

// The largest scroll position on one axis: content - view + 1, or 0 when that is below 0.
int MaxScrollPos(int contentExtent, int viewExtent);
// `pos` limited to 0 .. MaxScrollPos.
int ClampScrollPos(int pos, int contentExtent, int viewExtent);

// The scroll bar requests the list acts on.
enum class ScrollRequest {
    LineBack,       // line up / line left
    LineForward,    // line down / line right
    PageBack,       // page up / page left
    PageForward,    // page down / page right
    ThumbPosition,  // the thumb was dropped at `thumbPos`
    ThumbTrack,     // the thumb is being dragged to `thumbPos`
    Other,          // top, bottom, end of scroll: no move
};

// The new position for a request, already limited to the axis' range.
int ApplyScrollRequest(int pos, ScrollRequest request, int thumbPos, int contentExtent,
                       int viewExtent);
// One wheel message, whatever its size: a negative delta (towards the user) scrolls down by 35,
// zero or positive up by 35. Limited to the vertical range.
int ApplyWheel(int pos, int delta, int contentExtent, int viewExtent);

// ---- The store timer ----

inline constexpr int kStartWorkerMs = 1000;  // timer 0: start the worker once
inline constexpr int kEmptyStoreMs = 1000;   // timer 1 while the store reads as empty
inline constexpr int kFewDealsMs = 2000;     // timer 1 with fewer than 10 deals
inline constexpr int kManyDealsMs = 10000;   // timer 1 with 10 deals or more, and after a reload
inline constexpr int kManyDealsCount = 10;

// The period of the store timer after a tick that read `count` deals.
int NextStorePeriodMs(int count);
// True when the newest deal's title (the first of `deals`, newest first) differs byte for byte
// from `newestTitle`; false when there are no deals.
bool NewestTitleChanged(const std::vector<DealItem>& deals, const std::string& newestTitle);
// Deals whose read mark is empty.
int CountUnread(const std::vector<DealItem>& deals);

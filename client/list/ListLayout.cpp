/*
 * Implements the list's window-free arithmetic: where an entry's parts go from the measured text
 * sizes, whether the scroll bars show, clamped scroll moves and the store timer's next period.
 * Each function reads only its arguments and the constants of ListLayout.h.
 */
#include "ListLayout.h"

#include <algorithm>

EntryGeometry LayoutEntry(const EntryMeasures& m) {
    EntryGeometry g;
    g.titleX = kEntryTextX;
    g.titleY = kEntryTextTop;
    g.dateX = kEntryTextX;
    g.dateY = g.titleY + m.titleHeight + kEntryGap;
    g.detailsX = kEntryTextX;
    g.detailsY = g.dateY + m.dateHeight + kEntryGap;
    // The second button starts 10 pixels after the first button's measured width, on the same row.
    g.buyX = kEntryTextX + kEntryButtonGap + m.detailsWidth;
    g.buyY = g.detailsY;

    // The bottom is the lowest of the date, the picture (10 + 81 = 91) and the button row; e.g.
    // title 20, date 16, buttons 24 give dateY 33, detailsY 54, bottom max(49, 91, 78) = 91 and
    // height 106.
    int bottom = g.dateY + m.dateHeight;
    bottom = std::max(bottom, kEntryPictureY + kEntryPictureSize);
    bottom = std::max(bottom, g.detailsY + m.detailsHeight);
    // The width ends at the title's measured right edge, not at kContentWidth.
    g.rect = ListRect{0, 0, kEntryTextX + m.titleWidth, bottom + kEntryBottomMargin};
    return g;
}

ScrollLayout ComputeScrollLayout(int clientWidth, int clientHeight, int contentHeight,
                                 int vBarWidth, int hBarHeight) {
    ScrollLayout out;
    out.content = ListRect{0, 0, kContentWidth, contentHeight};
    ListRect view{0, 0, clientWidth, clientHeight};

    // The vertical bar narrows the view, which can make the content too wide; the horizontal bar
    // then shortens the view, which can call for a vertical bar after all. E.g. client 440 x 300
    // and content height 290: no vertical bar at first, 450 > 440 adds the horizontal one, and a
    // 17-pixel bar leaves 283 < 290, so the vertical bar comes too.
    bool vBar = out.content.Height() > view.Height();
    if (vBar) view.right -= vBarWidth;
    const bool hBar = out.content.Width() > view.Width();
    if (hBar) view.bottom -= hBarHeight;
    if (hBar && !vBar && out.content.Height() > view.Height()) {
        vBar = true;
        view.right -= vBarWidth;
    }
    out.view = view;
    out.vBarShown = vBar;
    out.hBarShown = hBar;
    return out;
}

int MaxScrollPos(int contentExtent, int viewExtent) {
    // The + 1 lets the position pass content - view by one; e.g. content 500 and view 300 give
    // 201, content 200 and view 300 give 0.
    return std::max(0, contentExtent - viewExtent + 1);
}

int ClampScrollPos(int pos, int contentExtent, int viewExtent) {
    return std::clamp(pos, 0, MaxScrollPos(contentExtent, viewExtent));
}

int ApplyScrollRequest(int pos, ScrollRequest request, int thumbPos, int contentExtent,
                       int viewExtent) {
    switch (request) {
        case ScrollRequest::LineBack:
            pos -= kLineStep;
            break;
        case ScrollRequest::LineForward:
            pos += kLineStep;
            break;
        case ScrollRequest::PageBack:
            pos -= kPageStep;
            break;
        case ScrollRequest::PageForward:
            pos += kPageStep;
            break;
        case ScrollRequest::ThumbPosition:
        case ScrollRequest::ThumbTrack:
            // The thumb's position replaces pos outright; the clamp below still bounds it.
            pos = thumbPos;
            break;
        case ScrollRequest::Other:
            break;
    }
    return ClampScrollPos(pos, contentExtent, viewExtent);
}

int ApplyWheel(int pos, int delta, int contentExtent, int viewExtent) {
    // Only the delta's sign counts, so a large delta still moves just 35 pixels.
    pos += delta < 0 ? kPageStep : -kPageStep;
    return ClampScrollPos(pos, contentExtent, viewExtent);
}

int NextStorePeriodMs(int count) {
    // Negative counts are treated as an empty store; e.g. 9 deals tick again after 2000 ms, 10
    // after 10000 ms.
    if (count <= 0) return kEmptyStoreMs;
    return count < kManyDealsCount ? kFewDealsMs : kManyDealsMs;
}

bool NewestTitleChanged(const std::vector<DealItem>& deals, const std::string& newestTitle) {
    return !deals.empty() && deals.front().msg_title != newestTitle;
}

int CountUnread(const std::vector<DealItem>& deals) {
    // A deal counts as unread when its msg_top is empty.
    return static_cast<int>(std::count_if(deals.begin(), deals.end(),
                                          [](const DealItem& d) { return d.msg_top.empty(); }));
}

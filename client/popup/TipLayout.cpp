/*
 * Places the popup 3 and 2 pixels in from the available area's lower right corner and stacks its
 * texts from top 30.
 */
#include "TipLayout.h"

QPoint TipPlace(const QRect& available, const QSize& size) {
    return {available.x() + available.width() - size.width() - 3,
            available.y() + available.height() - size.height() - 2};
}

TipTextTops TipTextLayout(int titleHeight, int dateHeight) {
    TipTextTops tops;
    tops.title = 30;
    tops.date = tops.title + 5 + titleHeight;
    tops.desc = tops.date + 5 + dateHeight;
    return tops;
}

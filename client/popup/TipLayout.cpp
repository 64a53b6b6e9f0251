#include "TipLayout.h"

#include <algorithm>
#include <cmath>

QPoint TipPlace(const QRect& available, const QSize& size) {
    return {available.x() + available.width() - size.width() - 3,
            available.y() + available.height() - size.height() - 2};
}

QRegion RoundedWindowRegion(const QSize& size) {
    if (size.isEmpty()) return {};
    // Each corner is a quarter of an ellipse of 7 x 7; a pixel belongs to the shape when its
    // centre lies inside. The four corners are alike.
    const int w = size.width();
    const int h = size.height();
    const double r = 3.5;
    QRegion region;
    for (int y = 0; y < size.height(); ++y) {
        // Distance of the pixel centre from the nearer horizontal edge, measured to the corner
        // ellipse's centre line.
        const double cy = y + 0.5;
        const double fromEdge = std::min(cy, h - cy);
        int inset = 0;
        if (fromEdge < r) {
            const double dy = r - fromEdge;
            const double dx = std::sqrt(std::max(0.0, r * r - dy * dy));
            // pixel x is inside when its centre x + 0.5 >= r - dx
            inset = static_cast<int>(std::ceil(r - dx - 0.5));
        }
        const int left = inset;
        const int right = w - inset;  // exclusive
        if (right > left) region += QRect(left, y, right - left, 1);
    }
    return region;
}

TipTextTops TipTextLayout(int titleHeight, int dateHeight) {
    TipTextTops tops;
    tops.title = 30;
    tops.date = tops.title + 5 + titleHeight;
    tops.desc = tops.date + 5 + dateHeight;
    return tops;
}

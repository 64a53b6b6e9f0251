/*
 * Pure geometry helpers that the main window and the about box use for placement and partial
 * repaints.
 */
#include "ShellLayout.h"

#include <algorithm>

QPoint CentredPlace(const QRect& area, const QSize& size) {
    return {area.x() + (area.width() - size.width()) / 2,
            area.y() + (area.height() - size.height()) / 2};
}

QPoint AboutPlace(const QRect& workArea, const QRect* owner, const QSize& size) {
    QPoint place = CentredPlace(owner ? *owner : workArea, size);
    // Inside the work area: first the right and bottom edges, then the left and top ones win.
    place.setX(std::min(place.x(), workArea.x() + workArea.width() - size.width()));
    place.setY(std::min(place.y(), workArea.y() + workArea.height() - size.height()));
    place.setX(std::max(place.x(), workArea.x()));
    place.setY(std::max(place.y(), workArea.y()));
    return place;
}

QRect CountLabelArea(const QSize& before, const QSize& after) {
    // An invalid size becomes 0 x 0, so uniting gives just the other rectangle.
    const QRect old(kCountPos, before.isValid() ? before : QSize(0, 0));
    return old.united(QRect(kCountPos, after.isValid() ? after : QSize(0, 0)));
}

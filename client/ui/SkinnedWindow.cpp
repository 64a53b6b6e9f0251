#include "SkinnedWindow.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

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

void WindowDrag::Press(QWidget& window, const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) return;
    QWindow* handle = window.windowHandle();
    if (handle && handle->startSystemMove()) return;
    m_bDragging = true;
    m_dragOffset = event.globalPosition().toPoint() - window.pos();
}

void WindowDrag::Move(QWidget& window, const QMouseEvent& event) {
    if (m_bDragging && (event.buttons() & Qt::LeftButton))
        window.move(event.globalPosition().toPoint() - m_dragOffset);
}

void WindowDrag::Release(const QMouseEvent& event) {
    if (event.button() == Qt::LeftButton) m_bDragging = false;
}

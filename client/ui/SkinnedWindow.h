// What the client's skinned, frameless windows (the main window and the popup) share: their
// rounded shape, and moving them by dragging their own area. User-interface thread only.
#pragma once

#include <QPoint>
#include <QRegion>
#include <QSize>

class QMouseEvent;
class QWidget;

// The window shape of a skinned window of `size`: the whole window with its corners rounded by an
// ellipse of 7 x 7, all four alike (as GDI's rounded region from (0, 0) to (width + 1,
// height + 1), whose right and bottom edges are exclusive). An empty size gives an empty region.
QRegion RoundedWindowRegion(const QSize& size);

// Moves a frameless window by dragging its own area: the window manager does the move when there
// is one; otherwise the window follows the mouse until the left button is released. The window
// forwards its mouse press, move and release events.
class WindowDrag {
public:
    void Press(QWidget& window, const QMouseEvent& event);
    void Move(QWidget& window, const QMouseEvent& event);
    void Release(const QMouseEvent& event);

private:
    bool m_bDragging = false;  // moving by hand: no window manager took the move
    QPoint m_dragOffset;       // press position relative to the window's top-left corner
};

// Flicker-free painting for the client's windows. User-interface thread only.
#pragma once

#include <QColor>
#include <functional>

class QPainter;
class QWidget;

// Paints `widget` through an off-screen image of its size at its pixel ratio: the image is filled
// with `background`, `draw` paints into it, and the window receives it in one copy, so a repaint
// never shows half a frame. Call it from the widget's paint event. A widget without area paints
// nothing and `draw` is not called.
void PaintBuffered(QWidget& widget, const QColor& background,
                   const std::function<void(QPainter&)>& draw);

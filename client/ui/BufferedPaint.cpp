#include "BufferedPaint.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

void PaintBuffered(QWidget& widget, const QColor& background,
                   const std::function<void(QPainter&)>& draw) {
    const qreal ratio = widget.devicePixelRatioF();
    QImage buffer(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (buffer.isNull()) return;
    buffer.setDevicePixelRatio(ratio);
    buffer.fill(background);
    {
        QPainter dc(&buffer);
        draw(dc);
    }
    QPainter screen(&widget);
    // The buffer replaces what the window held, transparent pixels included (the popup's corners).
    screen.setCompositionMode(QPainter::CompositionMode_Source);
    screen.drawImage(0, 0, buffer);
}

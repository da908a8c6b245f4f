#include "ui/common/still_picture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace halvane::still_picture {

namespace {

// One band of rows [top, top + bandRows) in device pixels, painted as render() paints it.
void paintBand(QPainter &painter, QSize size, qreal ratio, int rows, int top,
               const std::function<void(QPainter &)> &paint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // In device-independent pixels, rounded outwards; neighbouring bands overlap by at most a device row, which the
    // clip keeps from being painted twice.
    const qreal y0 = top / ratio;
    const qreal y1 = std::min(rows, top + bandRows) / ratio;
    painter.setClipRect(QRectF(0, y0, size.width(), y1 - y0));
    paint(painter);
    painter.restore();
}

} // namespace

QPixmap render(QSize size, qreal ratio, const std::function<void(QPainter &)> &paint, const QPixmap &base) {
    QPixmap picture(size * ratio);
    if (!base.isNull() && base.size() == picture.size())
        picture = base.copy();
    else
        picture.fill(Qt::transparent);
    picture.setDevicePixelRatio(ratio);
    if (size.isEmpty())
        return picture;
    QPainter painter(&picture);
    const int rows = picture.height();
    for (int top = 0; top < rows; top += bandRows)
        paintBand(painter, size, ratio, rows, top, paint);
    return picture;
}

void redrawRows(QPixmap &picture, qreal ratio, const QRect &changed, const std::function<void(QPainter &)> &paint,
                const QPixmap &base) {
    const int firstRow = static_cast<int>(std::floor(changed.top() * ratio));
    const int lastRow = static_cast<int>(std::ceil((changed.bottom() + 1) * ratio)) - 1;
    const int rows = picture.height();
    const QSize size = (QSizeF(picture.size()) / ratio).toSize();
    const bool hasBase = !base.isNull() && base.size() == picture.size();
    if (ratio != std::round(ratio) || (!base.isNull() && !hasBase) || picture.isNull()) {
        picture = render(size, ratio, paint, base);
        return;
    }
    const int first = std::max(0, firstRow) / bandRows * bandRows;
    const int end = std::min(rows, (std::max(firstRow, lastRow) / bandRows + 1) * bandRows);
    if (first >= end)
        return;
    QPainter painter(&picture);
    for (int top = first; top < end; top += bandRows) {
        // The band as render() starts it: the base's pixels, or clear ones.
        const QRect band(0, top, picture.width(), std::min(bandRows, rows - top));
        painter.save();
        painter.resetTransform();
        painter.scale(1 / ratio, 1 / ratio);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (hasBase)
            painter.drawPixmap(band, base, band);
        else
            painter.fillRect(band, Qt::transparent);
        painter.restore();
        paintBand(painter, size, ratio, rows, top, paint);
    }
}

bool reaches(const QPainter &painter, const QRectF &bounds) {
    if (!painter.hasClipping())
        return true;
    // Two points around the shape take in its antialiased edge.
    return painter.clipBoundingRect().intersects(bounds.adjusted(-2, -2, 2, 2));
}

} // namespace halvane::still_picture

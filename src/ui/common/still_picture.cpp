#include "ui/common/still_picture.h"

#include <QPainter>

#include <cmath>

namespace halvane::still_picture {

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
    for (int top = 0; top < rows; top += bandRows) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // In device-independent pixels, rounded outwards; neighbouring bands overlap by at most a device row, which
        // the clip keeps from being painted twice.
        const qreal y0 = top / ratio;
        const qreal y1 = std::min(rows, top + bandRows) / ratio;
        painter.setClipRect(QRectF(0, y0, size.width(), y1 - y0));
        paint(painter);
        painter.restore();
    }
    return picture;
}

} // namespace halvane::still_picture

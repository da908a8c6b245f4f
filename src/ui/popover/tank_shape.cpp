/*
 * Traces the tank from the bottom-left, along the bottom, up the right side, over the neck and
 * down the left side; each rounded corner is a quadratic curve whose control point is the square
 * corner.
 */
#include "ui/popover/tank_shape.h"

namespace halvane {

QPainterPath TankShape::path(const QSizeF &size) {
    const qreal w = size.width();
    const qreal h = size.height();
    QPainterPath p;
    p.moveTo(6, h);
    p.lineTo(w - 6, h);
    p.quadTo(w, h, w, h - 6);
    p.lineTo(w, 12);
    p.quadTo(w, 6, w - 6, 6);
    p.lineTo(0.65 * w, 6);
    p.lineTo(0.65 * w, 0);
    p.lineTo(0.35 * w, 0);
    p.lineTo(0.35 * w, 6);
    p.lineTo(6, 6);
    p.quadTo(0, 6, 0, 12);
    p.lineTo(0, h - 6);
    p.quadTo(0, h, 6, h);
    return p;
}

} // namespace halvane

/*
 * Builds the tank's outlines as QPainterPaths sized by the rectangle's width and height, always
 * from (0, 0).
 */
#include "ui/in_dive/scuba_tank_shapes.h"

namespace halvane::scuba_tank_shapes {

QPainterPath tank(const QRectF &rect) {
    const qreal w = rect.width();
    const qreal h = rect.height();
    // The shoulder and floor rounding: a 32-wide body gives r = 12.8, leaving 70 − 25.6 = 44.4 of
    // straight side when h is 70.
    const qreal r = 0.4 * w;
    QPainterPath path;
    path.moveTo(0.5 * w, h);
    path.quadTo(0, h, 0, h - r);
    path.lineTo(0, r);
    path.quadTo(0, 0, 0.35 * w, 0);
    path.lineTo(0.65 * w, 0);
    path.quadTo(w, 0, w, r);
    path.lineTo(w, h - r);
    path.quadTo(w, h, 0.5 * w, h);
    path.closeSubpath();
    return path;
}

QPainterPath breathingTube(const QRectF &rect) {
    const qreal w = rect.width();
    const qreal h = rect.height();
    QPainterPath path;
    path.moveTo(0, h);
    path.cubicTo(0, 0.3 * h, 0.7 * w, 0, w, 0);
    return path;
}

} // namespace halvane::scuba_tank_shapes

#pragma once

#include <QPainterPath>
#include <QRectF>

namespace halvane {

// The outlines the oxygen tank is drawn from.
namespace scuba_tank_shapes {

// A bottle with a rounded floor, straight sides, shoulders 0.4 × width high and a flat top 0.3 × width wide. Like
// the original shape it is computed from (0, 0) whatever the rectangle's origin; callers translate the painter.
QPainterPath tank(const QRectF &rect);
// An open curve from the lower left corner bending over to the upper right one; only stroked.
QPainterPath breathingTube(const QRectF &rect);

} // namespace scuba_tank_shapes

} // namespace halvane

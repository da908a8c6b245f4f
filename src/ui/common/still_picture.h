#pragma once

#include <QPixmap>
#include <QSize>

#include <functional>

class QPainter;

namespace halvane {

// The still parts of an animated widget drawn once into a picture that each frame only copies. Drawn a few rows at
// a time: Qt's raster engine hands a fill that covers many rows to its global thread pool, whose threads then wake
// for work that takes less time than waking them; in narrow bands every fill stays on the painting thread.
namespace still_picture {

// A transparent picture of `size` (device-independent pixels) at `ratio`, antialiased, with `paint` run once per band.
// Over `base` (a picture of the same size made here before) instead: what `paint` draws lands on those pixels as it
// would have landed had `base`'s painting run first in the same bands.
QPixmap render(QSize size, qreal ratio, const std::function<void(QPainter &)> &paint, const QPixmap &base = {});

// Rows per band, in device pixels: a band's spans stay under the raster engine's threshold for the thread pool.
constexpr int bandRows = 8;

} // namespace still_picture

} // namespace halvane

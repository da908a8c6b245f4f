#pragma once

#include <QPixmap>
#include <QRect>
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

// Draws again, in place, only the bands of `picture` (made by render() over `base`, or over nothing when `base` is
// null) that hold any of the device rows under `rows` (in the picture's own pixels, before the ratio): each gets
// `base`'s pixels back and `paint` run over them as render() ran it, so the picture is the very one render() would
// make now. Whole bands at whole device pixel ratios only: at others the whole picture is drawn again.
void redrawRows(QPixmap &picture, qreal ratio, const QRect &rows, const std::function<void(QPainter &)> &paint,
                const QPixmap &base = {});

// Whether anything drawn inside `bounds` (the painter's coordinates, strokes included) can land inside the band being
// drawn: a step of `paint` that cannot may be left out, drawing the same pixels for less.
bool reaches(const QPainter &painter, const QRectF &bounds);

// Rows per band, in device pixels: a band's spans stay under the raster engine's threshold for the thread pool.
constexpr int bandRows = 8;

} // namespace still_picture

} // namespace halvane

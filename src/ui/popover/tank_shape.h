#pragma once

#include <QPainterPath>
#include <QSizeF>

namespace halvane {

// The outline of the oxygen tank in its own frame (origin top-left, y down): a body with 6-point rounded corners, a
// shoulder curving up to y = 6 and a valve neck from 0.35 W to 0.65 W up to y = 0. Open: ends where it starts.
class TankShape {
public:
    static QPainterPath path(const QSizeF &size);
};

} // namespace halvane

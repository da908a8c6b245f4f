#pragma once

#include <QColor>

namespace halvane::theme {

// The ocean palette every screen draws with.
QColor deepWater();
QColor surfaceWater();
QColor accent();

} // namespace halvane::theme

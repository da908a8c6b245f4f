#pragma once

#include "session/dive_mode.h"

#include <QColor>

class QWidget;

namespace halvane {

// The colour that stands for a dive mode: purple at 70 % for a custom mode whatever its depth; otherwise surface cyan
// at 60 %, shallow blue at 70 %, abyss indigo at 80 %. Light or dark variant by the widget's appearance.
QColor modeAccentColor(const DiveMode &mode, const QWidget *widget = nullptr);

} // namespace halvane

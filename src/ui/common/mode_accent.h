#pragma once

#include "session/dive_mode.h"

#include <QColor>
#include <QString>

class QWidget;

namespace halvane {

// The colour that stands for a dive mode: purple at 70 % for a custom mode whatever its depth; otherwise surface cyan
// at 60 %, shallow blue at 70 %, abyss indigo at 80 %. Light or dark variant by the widget's appearance.
QColor modeAccentColor(const DiveMode &mode, const QWidget *widget = nullptr);
// A depth's own colour at full strength (surface cyan, shallow blue, abyss indigo) and its symbol.
QColor depthColor(DepthLevel depth, const QWidget *widget = nullptr);
QString depthSymbol(DepthLevel depth);

} // namespace halvane

#pragma once

#include <QColor>

namespace halvane::theme {

// The ocean palette every screen draws with.
QColor deepWater();
QColor surfaceWater();
QColor accent();

} // namespace halvane::theme

#include <QFont>
#include <QString>

namespace halvane::theme {

// The system font at a size in device-independent pixels. `rounded` picks a rounded face where one is installed.
QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal, bool rounded = false);
// A colour as a style sheet value, alpha included.
QString css(const QColor &color);
QColor withAlpha(QColor color, qreal alpha);

} // namespace halvane::theme

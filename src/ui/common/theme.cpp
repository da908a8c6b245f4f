#include "ui/common/theme.h"

namespace halvane::theme {

QColor deepWater() { return QColor(0x0B, 0x1E, 0x3A); }
QColor surfaceWater() { return QColor(0x2E, 0x86, 0xC1); }
QColor accent() { return QColor(0x4F, 0xD1, 0xC5); }

} // namespace halvane::theme

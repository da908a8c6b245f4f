#include "ui/common/theme.h"

namespace halvane::theme {

QColor deepWater() {
    return QColor(0x0B, 0x1E, 0x3A);
}
QColor surfaceWater() {
    return QColor(0x2E, 0x86, 0xC1);
}
QColor accent() {
    return QColor(0x4F, 0xD1, 0xC5);
}

} // namespace halvane::theme

#include <QFontDatabase>

namespace halvane::theme {

QFont systemFont(qreal pixelSize, QFont::Weight weight, bool rounded) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (rounded) {
        for (const char *family : {"Nunito", "Varela Round", "Comfortaa"}) {
            if (QFontDatabase::hasFamily(QLatin1String(family))) {
                font.setFamily(QLatin1String(family));
                break;
            }
        }
    }
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

QString css(const QColor &color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

} // namespace halvane::theme

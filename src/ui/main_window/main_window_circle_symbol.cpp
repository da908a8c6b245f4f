/*
 * Paints a symbol centred in a filled circle. The widget's size is fixed from the diameter at
 * construction, and setColors() only repaints.
 */
#include "ui/main_window/main_window_circle_symbol.h"

#include "ui/common/symbol_image.h"

#include <QPainter>

namespace halvane {

MainWindowCircleSymbol::MainWindowCircleSymbol(const QString &symbol, const QColor &symbolColor, const QColor &fill, qreal diameter,
                                   qreal symbolPointSize, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_symbolColor(symbolColor), m_fill(fill), m_diameter(diameter),
      m_pointSize(symbolPointSize) {
    // Clicks pass through to whatever lies beneath the badge.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Fixed once here; the diameter has no setter.
    setFixedSize(sizeHint());
}

void MainWindowCircleSymbol::setColors(const QColor &symbolColor, const QColor &fill) {
    m_symbolColor = symbolColor;
    m_fill = fill;
    update();
}

QSize MainWindowCircleSymbol::sizeHint() const {
    // qRound rounds half away from zero, so a diameter of 27.5 gives a 28 by 28 widget.
    const int side = qRound(m_diameter);
    return {side, side};
}

void MainWindowCircleSymbol::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawEllipse(QRectF(rect()));
    // The icon font's glyphs carry their own margin: draw a tenth larger, as the kit's symbol view does.
    const qreal glyph = m_pointSize * 1.1;
    // For example, a 28-pixel widget with point size 10 gives an 11-wide glyph box whose top left
    // is at (8.5, 8.5).
    const QRectF box(QPointF(width() / 2.0 - glyph / 2, height() / 2.0 - glyph / 2), QSizeF(glyph, glyph));
    SymbolImage::paint(painter, box, m_symbol, m_symbolColor);
}

} // namespace halvane

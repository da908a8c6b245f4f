/*
 * Paints the widget as a continuous rounded rectangle whose fill and outline colours come from
 * callbacks run at each paint, so a theme change shows on the next repaint without calling the
 * setters again. Setting either callback schedules a repaint, and an unset callback gives
 * transparent.
 */
#include "ui/custom_session/rounded_panel.h"

#include "ui/common/theme.h"

#include <QPainter>

namespace halvane {

RoundedPanel::RoundedPanel(Paint fill, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_radius(radius) {}

void RoundedPanel::setFill(Paint fill) {
    m_fill = std::move(fill);
    update();
}

void RoundedPanel::setStroke(Paint stroke) {
    m_stroke = std::move(stroke);
    update();
}

QColor RoundedPanel::fillColor() const {
    return m_fill ? m_fill(this) : QColor(Qt::transparent);
}

QColor RoundedPanel::strokeColor() const {
    return m_stroke ? m_stroke(this) : QColor(Qt::transparent);
}

void RoundedPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor stroke = strokeColor();
    // Inset by half a pixel so the 1-pixel pen lands on whole pixel rows inside the widget and the
    // outline is not clipped at its edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = theme::continuousRoundedRect(box, m_radius);
    // A fully transparent stroke draws no outline at all, instead of an invisible pen.
    painter.setPen(stroke.alpha() > 0 ? QPen(stroke, 1) : QPen(Qt::NoPen));
    painter.setBrush(fillColor());
    painter.drawPath(shape);
}

} // namespace halvane

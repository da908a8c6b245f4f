#include "ui/common/card.h"

#include "ui/common/theme.h"

#include <QPainter>

namespace halvane {

Card::Card(const QColor &fill, qreal radius, QWidget *parent) : QWidget(parent), m_fill(fill), m_radius(radius) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void Card::setFill(const QColor &fill) {
    m_fill = fill;
    update();
}

void Card::setStroke(const QColor &stroke, qreal width) {
    m_stroke = stroke;
    m_strokeWidth = width;
    m_shape.clear();
    update();
}

void Card::setRadius(qreal radius) {
    m_radius = radius;
    m_shape.clear();
    update();
}

void Card::setCapsule(bool capsule) {
    m_capsule = capsule;
    m_shape.clear();
    update();
}

QColor Card::shownFill() const {
    return m_fill.isValid() ? m_fill : theme::withAlpha(theme::primary(this), 0.05);
}

void Card::resizeEvent(QResizeEvent *event) {
    m_shape.clear();
    QWidget::resizeEvent(event);
}

void Card::paintEvent(QPaintEvent *) {
    if (m_shape.isEmpty()) {
        const qreal inset = m_stroke.alpha() > 0 ? m_strokeWidth / 2 : 0;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        m_shape = (m_capsule ? theme::capsule(box) : theme::continuousRoundedRect(box, m_radius)).toFillPolygon();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_stroke.alpha() > 0 ? QPen(m_stroke, m_strokeWidth) : QPen(Qt::NoPen));
    painter.setBrush(shownFill());
    painter.drawPolygon(m_shape);
}

} // namespace halvane

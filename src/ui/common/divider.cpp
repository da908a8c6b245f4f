/*
 * Paints a hairline that stretches along its orientation and stays fixed across it. An invalid
 * colour, the default until setColor is called, falls back to the theme's primary at 10 % alpha,
 * looked up at each paint.
 */
#include "ui/common/divider.h"

#include "ui/common/theme.h"

#include <QPainter>

namespace halvane {

Divider::Divider(Qt::Orientation orientation, QWidget *parent) : QWidget(parent), m_orientation(orientation) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (orientation == Qt::Horizontal)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void Divider::setColor(const QColor &color) {
    m_color = color;
    update();
}

QSize Divider::sizeHint() const {
    return {1, 1};
}

void Divider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), m_color.isValid() ? m_color : theme::withAlpha(theme::primary(this), 0.1));
}

} // namespace halvane

/*
 * Paints a rule that fills its whole rect with the theme's primary colour at 12% alpha. Its size
 * policy lets it stretch only along the orientation it was given.
 */
#include "ui/popover/divider.h"

#include "ui/common/theme.h"

#include <QPainter>

namespace halvane {

Divider::Divider(Qt::Orientation orientation, QWidget *parent) : QWidget(parent), m_orientation(orientation) {
    if (orientation == Qt::Horizontal)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize Divider::sizeHint() const {
    return m_orientation == Qt::Horizontal ? QSize(1, 1) : QSize(1, 1);
}

// The colour is looked up on every paint, so it follows the widget's current appearance.
void Divider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::withAlpha(theme::primary(this), 0.12));
}

} // namespace halvane

/*
 * Draws a vertical scroll bar as only its handle, a thin capsule in the theme's primary colour,
 * while the base style still supplies the handle geometry used for dragging and paging. Hover,
 * tracked by the enter and leave events, and pressing the slider both widen the capsule and make
 * it more opaque.
 */
#include "ui/custom_session/slim_scroll_bar.h"

#include "ui/common/theme.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace halvane {

SlimScrollBar::SlimScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {
    // Neither opaque nor auto-filled, so the parent shows through everywhere except the capsule.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    setFixedWidth(thickness);
}

QRect SlimScrollBar::handleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

QSize SlimScrollBar::sizeHint() const {
    return QSize(thickness, QScrollBar::sizeHint().height());
}

void SlimScrollBar::paintEvent(QPaintEvent *) {
    // With nothing to scroll (for example minimum 0 and maximum 0) nothing is painted, but the bar
    // keeps its width.
    if (maximum() <= minimum())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect handle = handleRect();
    const qreal width = (m_hovered || isSliderDown()) ? 7 : 5;
    // Centres the 5- or 7-pixel capsule on the handle and trims one pixel from its top and bottom;
    // for a handle spanning x 0 to 9, center().x() is 4, so the 5-pixel capsule runs from 2 to 7.
    const QRectF capsule(handle.center().x() - width / 2 + 0.5, handle.top() + 1, width, handle.height() - 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withAlpha(theme::primary(this), (m_hovered || isSliderDown()) ? 0.45 : 0.28));
    painter.drawPath(theme::capsule(capsule));
}

void SlimScrollBar::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QScrollBar::enterEvent(event);
}

void SlimScrollBar::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QScrollBar::leaveEvent(event);
}

} // namespace halvane

/*
 * Draws a thin scroll bar that keeps QScrollBar's own geometry, dragging and paging but paints
 * only the handle, as a capsule. install and installHorizontal create one parented to the area,
 * give it to the area and, for a QScrollArea, attach FocusInView. Hover, tracked by the enter and
 * leave events, and a pressed slider both make isActive() true. The next paint then uses the
 * Look's wider, stronger capsule.
 */
#include "ui/common/slim_scroll_bar.h"

#include "ui/common/focus_in_view.h"
#include "ui/common/theme.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionSlider>

namespace halvane {

SlimScrollBar::SlimScrollBar(Look look, QWidget *parent, Qt::Orientation orientation)
    : QScrollBar(orientation, parent), m_look(look) {
    // The bar is neither opaque nor auto-filled, so whatever lies behind it shows around the
    // capsule.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    // Thickness fixes the size across the bar, and sizeHint reports the same number so layouts
    // agree with the fixed size.
    if (orientation == Qt::Vertical)
        setFixedWidth(m_look.thickness);
    else
        setFixedHeight(m_look.thickness);
}

SlimScrollBar *SlimScrollBar::install(QAbstractScrollArea *area, Look look) {
    auto *bar = new SlimScrollBar(look, area);
    area->setVerticalScrollBar(bar);
    if (auto *scroll = qobject_cast<QScrollArea *>(area))
        FocusInView::of(scroll);
    return bar;
}

SlimScrollBar *SlimScrollBar::installHorizontal(QAbstractScrollArea *area, Look look) {
    auto *bar = new SlimScrollBar(look, area, Qt::Horizontal);
    area->setHorizontalScrollBar(bar);
    // Always in place, so the row keeps its height; it paints only while there is something to scroll.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (auto *scroll = qobject_cast<QScrollArea *>(area))
        FocusInView::of(scroll);
    return bar;
}

QRect SlimScrollBar::handleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

QSize SlimScrollBar::sizeHint() const {
    if (orientation() == Qt::Horizontal)
        return QSize(QScrollBar::sizeHint().width(), m_look.thickness);
    return QSize(m_look.thickness, QScrollBar::sizeHint().height());
}

void SlimScrollBar::paintEvent(QPaintEvent *) {
    const QRect handle = handleRect();
    // Nothing is painted while there is no range to scroll. That is how a horizontal bar kept
    // always on stays invisible until the content overflows.
    if (!handle.isValid() || maximum() <= minimum())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = isActive() ? m_look.activeWidth : m_look.width;
    // The capsule is centred across the bar and inset one pixel at each end of the handle. For
    // example, a vertical bar of thickness 8 with width 4 spans x from 2 to 6.
    const QRectF capsule =
        orientation() == Qt::Vertical
            ? QRectF(rect().width() / 2.0 - width / 2, handle.top() + 1, width, handle.height() - 2)
            : QRectF(handle.left() + 1, rect().height() / 2.0 - width / 2, handle.width() - 2, width);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withAlpha(theme::primary(this), isActive() ? m_look.activeOpacity : m_look.opacity));
    painter.drawPath(theme::capsule(capsule));
}

void SlimScrollBar::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    // The repaint picks up the new isActive() state, switching between the resting and active
    // width and opacity.
    update();
    QScrollBar::enterEvent(event);
}

void SlimScrollBar::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QScrollBar::leaveEvent(event);
}

} // namespace halvane

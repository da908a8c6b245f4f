/*
 * Lays out a QLayout's items in wrapping rows by passing their size hints to flow::arrange and
 * placing each item at the position it returns. Items whose isEmpty() is true, such as hidden
 * widgets, are filtered out by visibleItems before every measurement and placement, so arrangement
 * positions index the visible list, not m_items. heightForWidth and setGeometry both measure
 * through arrangementFor with the width inside the margins, while sizeHint measures one unbounded
 * row in widestRow mode whatever m_reported is. Each setter and each item added or taken calls
 * invalidate, so the layouts above ask again.
 */
#include "ui/common/flow_layout.h"

#include <QWidget>

#include <cmath>

namespace halvane {

FlowLayout::FlowLayout(qreal spacing, flow::ReportedWidth reported, QWidget *parent)
    : QLayout(parent), m_spacing(spacing), m_reported(reported) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // takeAt returns null once the list is empty, which ends the loop; only the layout items are
    // deleted here, and their widgets stay with their parent.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setFlowSpacing(qreal spacing) {
    m_spacing = spacing;
    invalidate();
}

void FlowLayout::setReportedWidth(flow::ReportedWidth reported) {
    m_reported = reported;
    invalidate();
}

void FlowLayout::clear() {
    while (QLayoutItem *item = takeAt(0)) {
        // Widgets go by deleteLater, so a widget whose own handler asked for the rebuild (a chip's
        // click) is not destroyed while that handler is still running.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem *item) {
    m_items.append(item);
    invalidate();
}

QLayoutItem *FlowLayout::itemAt(int index) const {
    // Out-of-range indices give null rather than asserting, which is what QLayout's walks over its
    // items rely on to stop.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    // Only proposed mode claims horizontal growth, since it reports whatever width it is offered;
    // widestRow claims no direction.
    return m_reported == flow::ReportedWidth::proposed ? Qt::Horizontal : Qt::Orientations();
}

QList<QLayoutItem *> FlowLayout::visibleItems() const {
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            shown.append(item);
    }
    return shown;
}

flow::Arrangement FlowLayout::arrangementFor(qreal width) const {
    QList<QSizeF> sizes;
    for (QLayoutItem *item : visibleItems())
        sizes.append(QSizeF(item->sizeHint()));
    return flow::arrange(sizes, width, m_spacing, m_reported);
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // A width smaller than the margins clamps to 0, and the height rounds up so a fractional last
    // row is not clipped, e.g. 40.2 gives 41.
    const flow::Arrangement a = arrangementFor(std::max(0, width - m.left() - m.right()));
    return static_cast<int>(std::ceil(a.size.height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
    // Unbounded, everything stands in one row; the width is that row's.
    const QMargins m = contentsMargins();
    QList<QSizeF> sizes;
    for (QLayoutItem *item : visibleItems())
        sizes.append(QSizeF(item->sizeHint()));
    const flow::Arrangement a = flow::arrange(sizes, flow::unlimited, m_spacing, flow::ReportedWidth::widestRow);
    return QSize(static_cast<int>(std::ceil(a.size.width())) + m.left() + m.right(),
                 static_cast<int>(std::ceil(a.size.height())) + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    int widest = 0;
    for (QLayoutItem *item : visibleItems())
        widest = std::max(widest, item->minimumSize().width());
    // The minimum width is the widest single visible item, so that item can sit alone on a row;
    // the height is left to heightForWidth, so only the margins count here.
    return QSize(widest + m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem *> items = visibleItems();
    const flow::Arrangement a = arrangementFor(inner.width());
    QList<QSize> sizes;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QSize size = items.at(i)->sizeHint();
        // Only an item that starts a row and is wider than the inner width is narrowed, and never
        // below its own minimum: a hint of 300, a minimum of 60 and an inner width of 200 give
        // 200, but a minimum of 250 gives 250 and overflows.
        if (a.positions.at(i).x() == 0 && size.width() > inner.width())
            size.setWidth(std::max(items.at(i)->minimumSize().width(), inner.width()));
        sizes.append(size);
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QPointF at = a.positions.at(i);
        int shift = 0;
        if (m_centred) {
            // The row's right end is its last item's (the next item starts a row at x 0, or there is none).
            qsizetype last = i;
            // Walks forward while the next item's x is positive, which means it is still on this
            // row. This is recomputed for each item, so every item of a row gets the same shift.
            while (last + 1 < items.size() && a.positions.at(last + 1).x() > 0)
                ++last;
            const qreal rowWidth = a.positions.at(last).x() + sizes.at(last).width();
            // With an inner width of 300 and a row width of 200, the shift is 50; an overflowing
            // row clamps to 0 rather than moving left.
            shift = std::max(0, qRound((inner.width() - rowWidth) / 2));
        }
        items.at(i)->setGeometry(
            QRect(QPoint(inner.left() + shift + qRound(at.x()), inner.top() + qRound(at.y())), sizes.at(i)));
    }
}

} // namespace halvane

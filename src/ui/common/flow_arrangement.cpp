/*
 * Places children in rows in a single pass, wrapping when the next child would pass the limit. It
 * tracks each row's height and the right edge of the widest row.
 */
#include "ui/common/flow_arrangement.h"

#include <algorithm>

namespace halvane::flow {

Arrangement arrange(const QList<QSizeF> &sizes, qreal limit, qreal spacing, ReportedWidth reported) {
    Arrangement result;
    result.positions.reserve(sizes.size());
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    qreal widest = 0;
    for (const QSizeF &size : sizes) {
        const qreal w = size.width();
        const qreal h = size.height();
        // Because x must be above zero to wrap, a child wider than the limit still starts its own
        // row and no empty row appears. With a limit of 100 and spacing of 10, widths 60 and 50
        // wrap, since 70 + 50 = 120 > 100.
        if (x > 0 && x + w > limit) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.positions.append(QPointF(x, y));
        x += w + spacing;
        widest = std::max(widest, x - spacing);
        rowHeight = std::max(rowHeight, h);
    }
    const qreal height = sizes.isEmpty() ? 0 : y + rowHeight;
    result.size = QSizeF(reported == ReportedWidth::proposed ? limit : widest, height);
    return result;
}

} // namespace halvane::flow

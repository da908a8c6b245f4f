/*
 * Supplies what both task rows draw alike: the title font, the chevron's hit area centred on a
 * main line, and the chevron itself, pointing down when expanded and right otherwise.
 */
#include "ui/in_dive/task_row_metrics.h"

#include "ui/common/symbol_image.h"
#include "ui/in_dive/in_dive_colors.h"

#include <QPainter>

namespace halvane::task_row_metrics {

QFont titleFont() {
    return theme::systemFont(14);
}

QRect chevronRect(int lineHeight) {
    // A 16-high box centred on the line, 2 wider on each side than the chevron column: on a
    // 40-high line it is {10, 12, 16, 16}.
    return {padX - 2, (lineHeight - 16) / 2, chevronWidth + 4, 16};
}

void paintChevron(QPainter &painter, const QRect &chevronRect, bool expanded) {
    SymbolImage::paint(painter, QRectF(chevronRect).adjusted(1, 2, -1, -2),
                       expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                       in_dive_colors::white(0.4));
}

} // namespace halvane::task_row_metrics

#include "ui/popover/app_table_row.h"

#include "ui/common/symbol_image.h"
#include "ui/common/theme.h"
#include "ui/popover/app_column_view.h"

#include <QPainter>

namespace halvane {

AppTableRow::AppTableRow(AppColumnView *column, bool isAllowed)
    : QStyledItemDelegate(column), m_column(column), m_isAllowed(isAllowed) {}

QSize AppTableRow::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return {100, rowHeight};
}

void AppTableRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QWidget *widget = m_column;
    const bool locked = index.data(AppColumnView::lockedRole).toBool();
    const bool hovered = !locked && index.row() == m_column->hoveredRow();
    const QRect row = option.rect;
    painter->save();
    if (hovered) {
        // The colour of the column the application would move to.
        const QColor target = m_isAllowed ? theme::red(widget) : theme::green(widget);
        painter->fillRect(row, theme::withAlpha(target, 0.15));
    }
    const QFont font = theme::font(theme::TextStyle::caption);
    const QFontMetrics metrics(font);
    const qreal arrowSize = theme::pixelSize(theme::TextStyle::caption2) + 2;
    const QRect text = row.adjusted(8, 0, -(8 + static_cast<int>(arrowSize) + theme::standardSpacing), 0);
    painter->setFont(font);
    painter->setPen(theme::primary(widget));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    const QRectF arrow(row.right() - 8 - arrowSize, row.center().y() - arrowSize / 2, arrowSize, arrowSize);
    if (locked)
        SymbolImage::paint(*painter, arrow, QStringLiteral("lock.fill"), theme::green(widget));
    else if (hovered)
        SymbolImage::paint(*painter, arrow, m_isAllowed ? QStringLiteral("arrow.right") : QStringLiteral("arrow.left"),
                           theme::tertiary(widget));
    painter->restore();
}

} // namespace halvane

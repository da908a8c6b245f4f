/*
 * Measures and paints one app row for AppColumnView. The height comes from laying out the name
 * with the same wrapping option used for drawing, at the width left after the margins, the arrow
 * and the spacing, so measured and drawn lines agree. Painting reads the locked role and the
 * column's hovered and keyboard rows: such a row gets a tint of the other column's colour and an
 * arrow towards it, a locked row gets a green lock and no tint, and the keyboard row also gets a
 * focus ring.
 */
#include "ui/popover/app_table_row.h"

#include "ui/common/focus_ring.h"
#include "ui/common/symbol_image.h"
#include "ui/common/theme.h"
#include "ui/popover/app_column_view.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace halvane {

AppTableRow::AppTableRow(AppColumnView *column, bool isAllowed)
    : QStyledItemDelegate(column), m_column(column), m_isAllowed(isAllowed) {}

namespace {

qreal appRowArrowSize() {
    // Two pixels above the caption2 text size, so the icon grows with the text.
    return theme::pixelSize(theme::TextStyle::caption2) + 2;
}

// Words break where they may, and a word longer than the line anywhere: no name is ever cut.
QTextOption appRowWrapping() {
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

int appRowTextHeight(const QString &text, const QFont &font, int width) {
    QTextLayout layout(text, font);
    layout.setTextOption(appRowWrapping());
    layout.beginLayout();
    qreal height = 0;
    // Each line is given the full text width and takes what fits; the heights add up, so a name on
    // three lines measures three line heights.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    // Rounded up so a fractional total never clips the last line.
    return static_cast<int>(std::ceil(height));
}

} // namespace

int AppTableRow::textWidth(int rowWidth) {
    // Row width minus 8-pixel margins on both sides, the arrow and the spacing before it; at least
    // 1 so the layout never gets a zero or negative width.
    return std::max(1, rowWidth - (2 * 8 + static_cast<int>(appRowArrowSize()) + theme::standardSpacing));
}

QSize AppTableRow::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const {
    const QFont font = theme::font(theme::TextStyle::caption);
    // The viewport's width rather than option.rect, so heights follow the column when it is
    // resized.
    const int width = m_column->viewport()->width();
    const int single = QFontMetrics(font).height();
    const int text = appRowTextHeight(index.data(Qt::DisplayRole).toString(), font, textWidth(width));
    // A one-line name keeps the row's height (grown with the text size); each further line adds its own.
    const int row = theme::scaled(rowHeight);
    // With a scaled row height of 26, a single line of 16 and a two-line name measuring 32, the
    // row is 26 - 16 + 32 = 42; a one-line name gives 26.
    return {width, std::max(row, row - single + text)};
}

void AppTableRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QWidget *widget = m_column;
    const bool locked = index.data(AppColumnView::lockedRole).toBool();
    const bool keyboard = index.row() == m_column->keyboardRow();
    // The keyboard's row looks as the pointer's does: where the app would go.
    const bool hovered = !locked && (index.row() == m_column->hoveredRow() || keyboard);
    const QRect row = option.rect;
    painter->save();
    if (hovered) {
        // The colour of the column the application would move to.
        const QColor target = m_isAllowed ? theme::red(widget) : theme::green(widget);
        painter->fillRect(row, theme::withAlpha(target, 0.15));
    }
    const QRect text(row.left() + 8, row.top(), textWidth(row.width()), row.height());
    painter->setFont(theme::font(theme::TextStyle::caption));
    painter->setPen(theme::primary(widget));
    painter->drawText(QRectF(text), index.data(Qt::DisplayRole).toString(), appRowWrapping());
    const qreal size = appRowArrowSize();
    // Vertically centred, 8 pixels in from the right edge, beside the text area.
    const QRectF arrow(row.right() - 8 - size, row.center().y() - size / 2, size, size);
    if (locked)
        SymbolImage::paint(*painter, arrow, QStringLiteral("lock.fill"), theme::green(widget));
    else if (hovered)
        SymbolImage::paint(*painter, arrow, m_isAllowed ? QStringLiteral("arrow.right") : QStringLiteral("arrow.left"),
                           theme::tertiary(widget));
    if (keyboard)
        FocusRing::paint(*painter, *m_column, QRectF(row), 4, false);
    // Restores the painter so font and pen do not carry into the next row.
    painter->restore();
}

} // namespace halvane

#pragma once

#include <QStyledItemDelegate>

namespace halvane {

class AppColumnView;

// One application in a column of the review screen, as its column draws it: the whole name, wrapped onto more lines
// where the column is too narrow for it, and under the pointer an arrow towards the other column on a tint of that
// column's colour.
class AppTableRow final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The height of a one-line row; a wrapped name adds its further lines.
    static constexpr int rowHeight = 26;

    AppTableRow(AppColumnView *column, bool isAllowed);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Where the name goes in a row of `rowWidth`.
    static int textWidth(int rowWidth);

    AppColumnView *m_column;
    bool m_isAllowed;
};

} // namespace halvane

#pragma once

#include <QStyledItemDelegate>

namespace halvane {

class AppColumnView;

// One application in a column of the review screen, as its column draws it: the name cut to one line, and under the
// pointer an arrow towards the other column on a tint of that column's colour.
class AppTableRow final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 26;

    AppTableRow(AppColumnView *column, bool isAllowed);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    AppColumnView *m_column;
    bool m_isAllowed;
};

} // namespace halvane

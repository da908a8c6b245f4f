#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace halvane {

// The keys that move the keyboard through a column of rows (a picker's rows, a search's results): Up and Down one
// row, Home and End to the first and the last, on the main keys or the keypad, with no other modifier held.
namespace row_keys {

enum class Move { none, up, down, first, last };

// What the key asks for; none for any other key or with a modifier held.
Move moveOf(const QKeyEvent *event);
// The row `move` lands on from `current` among `count` rows, passing over rows `choosable` refuses; -1 past the first
// or the last of them (the caller stays, or leaves the rows), and for Move::none.
int target(Move move, int current, int count, const std::function<bool(int)> &choosable);

} // namespace row_keys

// Rows that are controls of their own (a button per row), each a Tab stop: the row keys move the focus between them
// as Tab does (ring shown, scrolled into view). Rows that take no Tab (nothing to change) are passed over. With a
// field above them (a search), Down there goes to the first row and Up on the first row goes back to the field;
// the field keeps every other key (Return submits, Home and End move in its text).
class RowStops final : public QObject {
    Q_OBJECT
public:
    explicit RowStops(QObject *parent = nullptr);

    void setField(QWidget *field);
    // Replaces the rows; call again whenever they are made anew.
    void setRows(const QList<QWidget *> &rows);
    QList<QWidget *> rows() const;
    // The row index holding the focus, -1 when none does.
    int focusedRow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isStop(int row) const;
    void focusRow(int row);

    QPointer<QWidget> m_field;
    QList<QPointer<QWidget>> m_rows;
};

} // namespace halvane

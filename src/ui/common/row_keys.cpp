/*
 * Turns arrow, Home and End presses into row moves and finds the next row a test accepts, then
 * RowStops applies these through an event filter on one field and a list of row widgets. setField
 * and setRows move the filter off the old widgets and onto the new ones. Rows are held as
 * QPointer, so a destroyed row reads as null and is never a stop. A move key on the field or on
 * the focused row is resolved with isStop as the test and focus goes there; once a focused row's
 * key is handled, the key is consumed.
 */
#include "ui/common/row_keys.h"

#include <QKeyEvent>
#include <QWidget>

namespace halvane {

namespace row_keys {

Move moveOf(const QKeyEvent *event) {
    // The keypad flag is masked off so keypad arrows act as the main ones; any other modifier,
    // such as Shift with Down, yields none and the key passes on.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return Move::none;
    switch (event->key()) {
    case Qt::Key_Up:
        return Move::up;
    case Qt::Key_Down:
        return Move::down;
    case Qt::Key_Home:
        return Move::first;
    case Qt::Key_End:
        return Move::last;
    default:
        return Move::none;
    }
}

int target(Move move, int current, int count, const std::function<bool(int)> &choosable) {
    // Walks from `start` by `step` and stops at either end of the range; a start outside it
    // (current 0 moving up gives -1) returns -1 at once. With 5 rows, current 2 and row 3 refused,
    // Down tries 3 and then lands on 4.
    const auto from = [&](int start, int step) {
        for (int row = start; row >= 0 && row < count; row += step)
            if (choosable(row))
                return row;
        return -1;
    };
    switch (move) {
    case Move::up:
        return from(current - 1, -1);
    case Move::down:
        return from(current + 1, +1);
    case Move::first:
        return from(0, +1);
    case Move::last:
        // With no rows this starts at -1 and gives -1, as Move::first does.
        return from(count - 1, -1);
    case Move::none:
        break;
    }
    return -1;
}

} // namespace row_keys

RowStops::RowStops(QObject *parent) : QObject(parent) {}

void RowStops::setField(QWidget *field) {
    // The old field's filter comes off first so it no longer intercepts keys after being replaced.
    if (m_field)
        m_field->removeEventFilter(this);
    m_field = field;
    if (field)
        field->installEventFilter(this);
}

void RowStops::setRows(const QList<QWidget *> &rows) {
    // Rows already destroyed are null and skipped; their filters went with them.
    for (const QPointer<QWidget> &row : std::as_const(m_rows))
        if (row)
            row->removeEventFilter(this);
    m_rows.clear();
    for (QWidget *row : rows) {
        // Null entries are kept so that indices match the caller's list.
        m_rows.append(row);
        if (row)
            row->installEventFilter(this);
    }
}

QList<QWidget *> RowStops::rows() const {
    QList<QWidget *> list;
    // A destroyed row comes back as nullptr at its index.
    for (const QPointer<QWidget> &row : m_rows)
        list.append(row.data());
    return list;
}

int RowStops::focusedRow() const {
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row) && m_rows.at(row)->hasFocus())
            return row;
    return -1;
}

bool RowStops::isStop(int row) const {
    // value() gives nullptr for an index out of range, so -1 or `count` is never a stop.
    const QWidget *widget = m_rows.value(row);
    return widget && widget->isEnabled() && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus);
}

void RowStops::focusRow(int row) {
    // As Tab gives it: the ring shows and the row is scrolled into view.
    m_rows.at(row)->setFocus(Qt::TabFocusReason);
}

bool RowStops::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const row_keys::Move move = row_keys::moveOf(static_cast<QKeyEvent *>(event));
    if (move == row_keys::Move::none)
        return false;
    const auto stop = [this](int row) { return isStop(row); };
    const int count = static_cast<int>(m_rows.size());
    if (watched == m_field) {
        // Only Down leaves the field: Up, Home and End are the field's own.
        if (move != row_keys::Move::down)
            return false;
        // Move::first ignores `current`, so -1 here only fills the argument.
        const int first = row_keys::target(row_keys::Move::first, -1, count, stop);
        // With no row taking Tab, Down is left to the field.
        if (first < 0)
            return false;
        focusRow(first);
        return true;
    }
    const int current = focusedRow();
    // A key reaching a row that does not itself hold the focus is left to the normal handling.
    if (current < 0 || m_rows.at(current) != watched)
        return false;
    const int row = row_keys::target(move, current, count, stop);
    if (row >= 0) {
        focusRow(row);
    } else if (move == row_keys::Move::up && m_field && m_field->isVisible() && m_field->isEnabled()) {
        m_field->setFocus(Qt::OtherFocusReason); // its text stays, not selected for replacing
    }
    // At the last row Down stays there: the keys never leave the rows but for the field above.
    return true;
}

} // namespace halvane

#pragma once

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>

namespace halvane {

// Focus that came by Tab or Backtab: the one a button shows its ring for.
inline bool isKeyboardFocus(const QFocusEvent *event) {
    return event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
}

// Only a button that shows its ring takes Return: one focused unseen (as a window opens) must not. True when the
// key pressed the button.
inline bool pressedByReturn(QAbstractButton &button, QKeyEvent *event, bool showsRing) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier &&
        showsRing) {
        button.click();
        event->accept();
        return true;
    }
    return false;
}

} // namespace halvane

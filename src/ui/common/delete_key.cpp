/*
 * Runs a callback when a widget gets Delete or Backspace: onDeleteKey attaches a filter object
 * that watches the widget's key presses, and because the widget is its parent, the filter is
 * destroyed along with the widget.
 */
#include "ui/common/delete_key.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace halvane {

namespace {

class DeleteKeyFilter final : public QObject {
public:
    DeleteKeyFilter(QWidget *widget, std::function<void()> action) : QObject(widget), m_action(std::move(action)) {
        widget->installEventFilter(this);
    }

protected:
    // Only an unmodified Delete or Backspace is consumed, even when the action is empty; returning
    // true means the widget itself never receives that key.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Delete && key->key() != Qt::Key_Backspace) || key->modifiers() != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        if (m_action)
            m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void onDeleteKey(QWidget *widget, std::function<void()> action) {
    if (widget)
        new DeleteKeyFilter(widget, std::move(action));
}

} // namespace halvane

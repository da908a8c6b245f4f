/*
 * Gives the widget one child QShortcut per close key; each one closes the top-level window that
 * holds the widget.
 */
#include "ui/common/window_close_keys.h"

#include <QKeySequence>
#include <QList>
#include <QShortcut>
#include <QWidget>

namespace halvane {

void closeWindowOnCloseKeys(QWidget *widget) {
    QList<QKeySequence> closeKeys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    // The platform's Close bindings are added only if they are not already there, so no sequence
    // gets two shortcuts.
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Close))
        if (!closeKeys.contains(key))
            closeKeys.append(key);
    for (const QKeySequence &key : std::as_const(closeKeys))
        QObject::connect(new QShortcut(key, widget), &QShortcut::activated, widget,
                         [widget] { widget->window()->close(); });
}

} // namespace halvane

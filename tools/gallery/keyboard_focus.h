#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace halvane::gallery {

// Gives `control` the keyboard focus as Tab does, once the shot's window is shown and active: the picture shows the
// focus ring a keyboard user sees.
inline void focusByTabWhenShown(QWidget *control) {
    QPointer<QWidget> target(control);
    QTimer::singleShot(0, control, [target] {
        if (!target)
            return;
        QApplication::setActiveWindow(target->window());
        target->setFocus(Qt::TabFocusReason);
        target->update();
    });
}

} // namespace halvane::gallery

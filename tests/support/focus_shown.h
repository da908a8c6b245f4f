#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

namespace halvane::test {

// Whether `stop`, reached by Tab, looks different from the same place without the focus: its ring (or a field's lit
// outline) shows. The window is pictured where the stop and its ring lie, a little around it, with the focus and
// then without it; the stop has the focus again after.
inline bool showsFocusWhenTabbedTo(QWidget *stop) {
    QWidget *window = stop->window();
    stop->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QRect around = QRect(stop->mapTo(window, QPoint(0, 0)), stop->size()).adjusted(-3, -3, 3, 3) & window->rect();
    const QImage focused = window->grab(around).toImage();
    stop->clearFocus();
    QCoreApplication::processEvents();
    const QImage unfocused = window->grab(around).toImage();
    stop->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    return !around.isEmpty() && focused != unfocused;
}

} // namespace halvane::test

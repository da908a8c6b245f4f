/*
 * Arranges and moves keyboard focus across ordered lists of widgets ("stops"). chainTabOrder links
 * each stop to the one before it in Tab order. focusedStopIndex and handFocusOn both filter the
 * list through tabbable, so an index read before the stops are rebuilt is applied to the same kind
 * of filtered list afterwards. pressKeepingKeyboard and handKeyboardTo decide where focus goes
 * after a button or a whole screen replaces the focused widget.
 */
#include "ui/common/tab_chain.h"

#include <QWidget>

#include <algorithm>

namespace halvane {

void chainTabOrder(const QList<QWidget *> &stops) {
    QWidget *previous = nullptr;
    for (QWidget *stop : stops) {
        if (!stop)
            continue;
        // setTabOrder is called only for neighbours in the same window. previous moves on either
        // way, so a stop in another window starts a new run of links.
        if (previous && previous->window() == stop->window())
            QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

namespace {

// The stops Tab can land on: a row with nothing to change (a locked one) is passed over.
QList<QWidget *> tabbable(const QList<QWidget *> &stops) {
    QList<QWidget *> list;
    for (QWidget *stop : stops)
        if (stop && (stop->focusPolicy() & Qt::TabFocus))
            list.append(stop);
    return list;
}

} // namespace

int focusedStopIndex(const QList<QWidget *> &stops) {
    const QList<QWidget *> list = tabbable(stops);
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i]->hasFocus())
            return static_cast<int>(i);
    return -1;
}

void handFocusOn(const QList<QWidget *> &stops, int index, QWidget *fallback) {
    if (index < 0)
        return;
    const QList<QWidget *> list = tabbable(stops);
    // The index is clamped to the last tabbable stop: index 4 with three stops left gives 2.
    // fallback is used only when no stop is tabbable.
    QWidget *target = list.isEmpty() ? fallback : list.value(std::min<qsizetype>(index, list.size() - 1));
    if (target)
        target->setFocus(Qt::TabFocusReason);
}

void pressKeepingKeyboard(QWidget *button, QWidget *next, const std::function<void()> &press) {
    // Read before press() runs, because the press may hide or disable the button and move the
    // focus elsewhere.
    const bool keyboard = button && button->hasFocus();
    press();
    if (keyboard && next && next->isVisible() && next->isEnabled())
        next->setFocus(Qt::OtherFocusReason);
}

bool handKeyboardTo(QWidget *screen) {
    if (!screen || !screen->isVisible())
        return false;
    screen->setFocus(Qt::OtherFocusReason);
    // The window's own record: it holds even while the window waits to be activated.
    const QWidget *focused = screen->window()->focusWidget();
    // Focus landed on a descendant rather than the screen itself, so the screen passed it on to
    // one of its own controls.
    if (focused && focused != screen && screen->isAncestorOf(focused))
        return true;
    if (screen->focusPolicy() != Qt::NoFocus)
        return true;
    // Walks the window's focus chain from the screen until it wraps back to it. It skips widgets
    // outside the screen, disabled or hidden ones, and those Tab cannot reach.
    for (QWidget *w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
        if (!screen->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() ||
            !w->isVisibleTo(screen))
            continue;
        // As Tab would give it: the ring shows.
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Nothing in the screen can take the keys.
    return false;
}

} // namespace halvane

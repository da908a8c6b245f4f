#include "ui/common/tab_chain.h"

#include <QWidget>

#include <algorithm>

namespace halvane {

void chainTabOrder(const QList<QWidget *> &stops) {
    QWidget *previous = nullptr;
    for (QWidget *stop : stops) {
        if (!stop)
            continue;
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
    QWidget *target = list.isEmpty() ? fallback : list.value(std::min<qsizetype>(index, list.size() - 1));
    if (target)
        target->setFocus(Qt::TabFocusReason);
}

} // namespace halvane

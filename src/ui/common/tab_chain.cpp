#include "ui/common/tab_chain.h"

#include <QWidget>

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

} // namespace halvane

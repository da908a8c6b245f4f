#include "ui/main_window/main_window_scroll_area.h"

#include "ui/common/slim_scroll_bar.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace halvane {

MainWindowScrollArea::MainWindowScrollArea(Qt::Orientation orientation, QWidget *parent)
    : QScrollArea(parent), m_orientation(orientation) {
    setFrameShape(QFrame::NoFrame);
    // The area is no stop of its own for Tab: the keys reach what it holds, and it scrolls to the focused one.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (orientation == Qt::Vertical) {
        SlimScrollBar::install(this, SlimScrollBar::windowLook);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        // A row that runs past the edge shows that it scrolls.
        SlimScrollBar::installHorizontal(this, SlimScrollBar::windowLook);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void MainWindowScrollArea::setContent(QWidget *content) {
    setWidget(content);
    content->setAutoFillBackground(false);
}

QSize MainWindowScrollArea::sizeHint() const {
    // As large as the content wants, so a window that sizes to its content shows it whole where it can.
    if (QWidget *content = widget()) {
        const QSize hint = content->sizeHint();
        if (m_orientation == Qt::Horizontal)
            return {std::min(hint.width(), 400), hint.height() + SlimScrollBar::windowLook.thickness};
        return hint;
    }
    return QScrollArea::sizeHint();
}

QSize MainWindowScrollArea::minimumSizeHint() const {
    if (m_orientation == Qt::Horizontal && widget())
        return {0, widget()->sizeHint().height() + SlimScrollBar::windowLook.thickness};
    return {0, 0};
}

void MainWindowScrollArea::wheelEvent(QWheelEvent *event) {
    if (m_orientation == Qt::Horizontal) {
        const QPoint delta = event->angleDelta();
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

} // namespace halvane

#include "ui/common/focus_in_view.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace halvane {

namespace {

// The ring is drawn just inside a control; this much more keeps it off the edge.
constexpr int room = 6;

// The scroll value that shows [start, end) within a view of `length` whose first `covered` pixels are hidden, moving
// as little as it can; a span longer than the view shows its start.
int scrolledTo(int value, int start, int end, int length, int covered) {
    if (start < value + covered || end - start > length - covered)
        return start - covered;
    if (end > value + length)
        return end - length;
    return value;
}

} // namespace

FocusInView *FocusInView::of(QScrollArea *area) {
    if (auto *existing = area->findChild<FocusInView *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new FocusInView(area);
}

FocusInView::FocusInView(QScrollArea *area) : QObject(area), m_area(area) {
    connect(qApp, &QApplication::focusChanged, this, &FocusInView::focusMoved);
}

void FocusInView::focusMoved(QWidget *old, QWidget *now) {
    // From nothing (the window coming back, a first focus) or under a pressed button (a click): where the user is
    // looking already.
    if (!old || !now || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    if (!m_area->widget() || !m_area->widget()->isAncestorOf(now))
        return;
    // Once rows that were just made have their places.
    QTimer::singleShot(0, this, [this, control = QPointer<QWidget>(now)] {
        if (control && control->hasFocus())
            reveal(control);
    });
}

void FocusInView::reveal(const QWidget *control) const {
    QWidget *content = m_area->widget();
    if (!content || !control || !content->isAncestorOf(control))
        return;
    const QRect part = control->property(focusedPartProperty).toRect();
    const QRect own = part.isValid() ? part : control->rect();
    const QRect box = QRect(control->mapTo(content, own.topLeft()), own.size()).adjusted(-room, -room, room, room);
    const QSize view = m_area->viewport()->size();
    const int covered = m_coveredTop ? std::max(0, m_coveredTop()) : 0;
    QScrollBar *vertical = m_area->verticalScrollBar();
    QScrollBar *horizontal = m_area->horizontalScrollBar();
    if (vertical->maximum() > 0)
        vertical->setValue(scrolledTo(vertical->value(), box.top(), box.bottom() + 1, view.height(), covered));
    if (horizontal->maximum() > 0)
        horizontal->setValue(scrolledTo(horizontal->value(), box.left(), box.right() + 1, view.width(), 0));
}

} // namespace halvane

#include "ui/common/focus_in_view.h"

#include "ui/common/pinned_footer.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace halvane {

namespace {

// The ring is drawn just inside a control; this much more keeps it off the edge.
constexpr int room = 6;

// The scroll value that shows [start, end) within a view of `length` whose first `covered` and last `coveredEnd`
// pixels are hidden, moving as little as it can; a span longer than what shows shows its start.
int scrolledTo(int value, int start, int end, int length, int covered, int coveredEnd = 0) {
    if (start < value + covered || end - start > length - covered - coveredEnd)
        return start - covered;
    if (end > value + length - coveredEnd)
        return end - length + coveredEnd;
    return value;
}

// Brings a control's message into view as it appears or moves (the layout placing it).
class ShownWith final : public QObject {
public:
    ShownWith(QWidget *control, QWidget *message) : QObject(message), m_control(control), m_message(message) {
        message->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (watched == m_message && (type == QEvent::Show || type == QEvent::Resize || type == QEvent::Move))
            QTimer::singleShot(0, this, [this] { revealNow(); });
        return QObject::eventFilter(watched, event);
    }

private:
    void revealNow() {
        if (!m_control || !m_message->isVisible())
            return;
        for (QWidget *up = m_control->parentWidget(); up; up = up->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                FocusInView::of(area)->reveal(m_control);
                return;
            }
    }

    QPointer<QWidget> m_control;
    QWidget *m_message;
};

} // namespace

void FocusInView::showWith(QWidget *control, QWidget *message) {
    control->setProperty(shownWithProperty, QVariant::fromValue(message));
    new ShownWith(control, message);
}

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
    QRect box = QRect(control->mapTo(content, own.topLeft()), own.size());
    // A message that belongs with the control (why what was typed is refused) shows with it.
    if (const auto *with = qvariant_cast<QWidget *>(control->property(shownWithProperty));
        with && !part.isValid() && with->isVisible() && content->isAncestorOf(with))
        box |= QRect(with->mapTo(content, QPoint()), with->size());
    box.adjust(-room, -room, room, room);
    const QSize view = m_area->viewport()->size();
    const int covered = m_coveredTop ? std::max(0, m_coveredTop()) : 0;
    QScrollBar *vertical = m_area->verticalScrollBar();
    QScrollBar *horizontal = m_area->horizontalScrollBar();
    // A pinned closing button lies over the view's bottom, unless it is what is shown.
    const int coveredEnd = PinnedFooter::coveredBottom(m_area, control);
    if (vertical->maximum() > 0)
        vertical->setValue(
            scrolledTo(vertical->value(), box.top(), box.bottom() + 1, view.height(), covered, coveredEnd));
    if (horizontal->maximum() > 0)
        horizontal->setValue(scrolledTo(horizontal->value(), box.left(), box.right() + 1, view.width(), 0));
}

} // namespace halvane

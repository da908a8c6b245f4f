/*
 * Provides the dock's scroll area: frameless, with no background fill, and sized by its content.
 * Vertical areas get a slim scroll bar that paints only a rounded thumb. Horizontal areas hide
 * both bars, cap their width hint at 400 and turn any wheel movement into sideways scrolling.
 */
#include "ui/dock/dock_scroll_area.h"

#include "ui/common/theme.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace halvane {

namespace {

// Only the thumb, as a rounded bar in the secondary colour.
class SlimScrollBar final : public QScrollBar {
public:
    explicit SlimScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {
        // Not opaque, so whatever lies behind the bar shows around the thumb.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    QSize sizeHint() const override { return {8, 40}; }

protected:
    void paintEvent(QPaintEvent *) override {
        // Nothing is drawn when there is no range to scroll.
        if (maximum() <= minimum())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal span = height();
        const qreal total = maximum() - minimum() + pageStep();
        // The thumb length follows the visible share of the content, with a minimum of 24 px.
        // Example: height 200, range 0 to 300 and page step 100 give a total of 400 and a length
        // of max(24, 50) = 50; at value 150 the top is 150 × 150 / 300 = 75.
        const qreal length = std::max<qreal>(24, span * pageStep() / total);
        const qreal top = (span - length) * (value() - minimum()) / std::max(1, maximum() - minimum());
        const QRectF thumb(2, top + 2, width() - 4, length - 4);
        painter.setPen(Qt::NoPen);
        // The thumb is more opaque while hovered or dragged.
        painter.setBrush(theme::withAlpha(theme::primary(this), underMouse() || isSliderDown() ? 0.35 : 0.2));
        painter.drawPath(theme::capsule(thumb));
    }
};

} // namespace

DockScrollArea::DockScrollArea(Qt::Orientation orientation, QWidget *parent)
    : QScrollArea(parent), m_orientation(orientation) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (orientation == Qt::Vertical) {
        setVerticalScrollBar(new SlimScrollBar(this));
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void DockScrollArea::setContent(QWidget *content) {
    setWidget(content);
    content->setAutoFillBackground(false);
}

QSize DockScrollArea::sizeHint() const {
    // As large as the content wants, so a window that sizes to its content shows it whole where it can.
    if (QWidget *content = widget()) {
        const QSize hint = content->sizeHint();
        if (m_orientation == Qt::Horizontal)
            return {std::min(hint.width(), 400), hint.height()};
        return hint;
    }
    return QScrollArea::sizeHint();
}

QSize DockScrollArea::minimumSizeHint() const {
    // A horizontal area may shrink to no width but keeps the content's full height.
    if (m_orientation == Qt::Horizontal && widget())
        return {0, widget()->sizeHint().height()};
    return {0, 0};
}

void DockScrollArea::wheelEvent(QWheelEvent *event) {
    if (m_orientation == Qt::Horizontal) {
        const QPoint delta = event->angleDelta();
        // The horizontal delta is used when present, otherwise the vertical one, and it is halved.
        // A wheel notch of -120 moves the bar 60 toward its end.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

} // namespace halvane

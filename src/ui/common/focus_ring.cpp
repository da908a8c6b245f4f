/*
 * Keeps one flag, m_shown, that decides whether a control's keyboard focus ring is drawn, sets it
 * from focus events and key handling, and paints the ring. focusIn and focusOut set the flag from
 * the event's reason, and isShown adds the conditions that the control really has focus and
 * accepts focus. keyPress and keyRelease take a button's key events; a true result means the key
 * was accepted and consumed.
 */
#include "ui/common/focus_ring.h"

#include "ui/common/theme.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace halvane {

namespace {

bool isPressKey(const QKeyEvent *event) {
    // Only a bare key or a keypad key counts; with Shift, Ctrl or another modifier held, the key
    // is left to others.
    return event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
}

QPainterPath outline(const QRectF &box, qreal radius, bool capsule) {
    // A radius made negative by an inset on a tight box clamps to 0.
    return capsule ? theme::capsule(box) : theme::continuousRoundedRect(box, std::max<qreal>(0, radius));
}

} // namespace

void FocusRing::focusIn(const QFocusEvent *event) {
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        m_shown = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // Window activation and popups leave the flag as it was, so the ring comes back with the
        // window just as it left.
        break;
    default:
        m_shown = false;
    }
}

void FocusRing::focusOut(const QFocusEvent *event) {
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_shown = false;
}

bool FocusRing::isShown(const QWidget &control) const {
    return m_shown && control.hasFocus() && control.focusPolicy() != Qt::NoFocus;
}

bool FocusRing::keyPress(QAbstractButton &button, QKeyEvent *event) {
    if (!isPressKey(event))
        return false;
    const bool shown = isShown(button);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!shown)
            return false;
        button.click();
        event->accept();
        return true;
    case Qt::Key_Space:
        if (shown)
            return false; // the button's own press and release
        // The update repaints the button so the ring that is now shown gets drawn.
        m_shown = true;
        button.update();
        event->accept();
        return true;
    default:
        return false;
    }
}

bool FocusRing::keyRelease(QAbstractButton &button, QKeyEvent *event) {
    // A Space whose press only showed the ring releases nothing.
    if (event->key() == Qt::Key_Space && !button.isDown() && !event->isAutoRepeat()) {
        event->accept();
        return true;
    }
    return false;
}

bool FocusRing::needsInnerRing(const QColor &ring, const QColor &fill) {
    // Only a fill at least half opaque whose contrast with the highlight is below 2:1 needs the
    // inner line; the default transparent fill never does.
    return fill.alphaF() >= 0.5 && theme::contrastRatio(ring, fill) < 2.0;
}

void FocusRing::paint(QPainter &painter, const QWidget &control, const QRectF &box, qreal radius, bool capsule,
                      const QColor &fill) {
    const QColor ring = control.palette().color(QPalette::Highlight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring, 2));
    // The 2 px pen, centred 1 px in, covers 0 to 2 px inside the box, and the radius shrinks by
    // the same inset so the curve stays parallel to the outline.
    painter.drawPath(outline(box.adjusted(1, 1, -1, -1), radius - 1, capsule));
    if (needsInnerRing(ring, fill)) {
        painter.setPen(QPen(theme::readableTextOn(fill), 1.5));
        // The 1.5 px line, centred 3.25 px in, covers 2.5 to 4 px, leaving a 0.5 px gap inside the
        // outer ring's band.
        painter.drawPath(outline(box.adjusted(3.25, 3.25, -3.25, -3.25), radius - 3.25, capsule));
    }
    painter.restore();
}

} // namespace halvane

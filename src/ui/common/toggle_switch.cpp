/*
 * A checkable button painted as a capsule track with a round knob, whose place m_knob runs from 0
 * (off) to 1 (on). A check state set from code snaps the knob to its end through checkStateSet. A
 * click goes through nextCheckState instead: the knob stays where it stood, and Motion is handed
 * the knobPosition property and the new end value. The paint blends the track from a faint primary
 * colour to the tint by that same position, so the colour follows the slide. Focus and key events
 * reach the FocusRing first, which decides when the ring shows.
 */
#include "ui/common/toggle_switch.h"

#include "ui/common/motion.h"
#include "ui/common/theme.h"

#include <QFocusEvent>
#include <QPainter>

namespace halvane {

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A plain colour clears any named tint; an invalid QColor makes tint() fall back to the palette's
// highlight.
void ToggleSwitch::setTint(const QColor &tint) {
    m_tint = tint;
    m_namedTint.reset();
    update();
}

// m_tint is cleared so that tint() reads only the named colour, which is resolved again at each
// paint.
void ToggleSwitch::setTint(theme::SystemColor tint) {
    m_tint = QColor();
    m_namedTint = tint;
    update();
}

QColor ToggleSwitch::tint() const {
    if (m_namedTint)
        return theme::color(*m_namedTint, this);
    return m_tint.isValid() ? m_tint : palette().color(QPalette::Highlight);
}

// sizeHint depends on the size, and the Fixed policy makes layouts take the hint as it is.
void ToggleSwitch::setControlSize(ControlSize size) {
    m_size = size;
    updateGeometry();
}

void ToggleSwitch::setKnobPosition(qreal position) {
    m_knob = position;
    update();
}

QSize ToggleSwitch::sizeHint() const {
    switch (m_size) {
    case ControlSize::small:
        return {30, 18};
    case ControlSize::regular:
        return {38, 22};
    case ControlSize::large:
        return {46, 27};
    }
    // Reached only for a value outside the three sizes.
    return {38, 22};
}

// The whole widget counts, so a click in the margin around the centred track toggles too.
bool ToggleSwitch::hitButton(const QPoint &pos) const {
    return rect().contains(pos);
}

void ToggleSwitch::checkStateSet() {
    // Set from code: the knob jumps.
    m_knob = isChecked() ? 1.0 : 0.0;
    update();
}

void ToggleSwitch::nextCheckState() {
    // A click slides from where the knob stands.
    const qreal from = m_knob;
    // The base toggles through setChecked, which reaches checkStateSet and snaps the knob;
    // restoring it starts the slide from the knob's current place, even in mid-slide.
    QAbstractButton::nextCheckState();
    m_knob = from;
    slideToState();
}

void ToggleSwitch::slideToState() {
    Motion::animate(this, "knobPosition", isChecked() ? 1.0 : 0.0, MotionCurve::spring(0.3, 0.85));
}

void ToggleSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QSize size = sizeHint();
    // The track is always the hint's size, centred in whatever the widget gets: a regular 38×22
    // track in a 50×30 widget starts at (6, 4).
    const QRectF track(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), QSizeF(size));
    // The property can be set to any value, so colour and knob are kept within the track's range.
    const qreal t = std::clamp(m_knob, 0.0, 1.0);
    const QColor off = theme::withAlpha(theme::primary(this), theme::isDark(this) ? 0.2 : 0.16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::mix(off, tint(), t));
    painter.drawPath(theme::capsule(track));
    if (m_ring.isShown(*this))
        FocusRing::paint(painter, *this, track.adjusted(-2.5, -2.5, 2.5, 2.5), 0, true);
    const qreal margin = 2;
    const qreal knob = track.height() - 2 * margin;
    // The knob is the track height less 4, and it travels the track width less the knob and both
    // margins: for the regular size, knob 18 and travel 38 − 18 − 4 = 16 px.
    const qreal x = track.left() + margin + (track.width() - knob - 2 * margin) * t;
    const QRectF knobRect(x, track.top() + margin, knob, knob);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    // A faint shadow is drawn first, 0.8 px below the knob.
    painter.drawEllipse(knobRect.translated(0, 0.8));
    // A pressed knob darkens slightly.
    painter.setBrush(isDown() ? QColor(235, 235, 235) : QColor(255, 255, 255));
    painter.drawEllipse(knobRect);
}

void ToggleSwitch::focusInEvent(QFocusEvent *event) {
    m_ring.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

void ToggleSwitch::focusOutEvent(QFocusEvent *event) {
    m_ring.focusOut(event);
    QAbstractButton::focusOutEvent(event);
}

void ToggleSwitch::keyPressEvent(QKeyEvent *event) {
    // A key the ring handles does not reach the base.
    if (!m_ring.keyPress(*this, event))
        QAbstractButton::keyPressEvent(event);
}

void ToggleSwitch::keyReleaseEvent(QKeyEvent *event) {
    if (!m_ring.keyRelease(*this, event))
        QAbstractButton::keyReleaseEvent(event);
}

} // namespace halvane

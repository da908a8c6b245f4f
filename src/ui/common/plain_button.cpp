/*
 * Paints a button with no style of its own: a filled, stroked rounded rectangle or capsule whose
 * colours blend from the normal look to the hovered one by HoverFeedback's progress, plus a
 * keyboard focus ring. Its size comes from whatever layout is set on it. The outline polygon is
 * cached in m_shape and rebuilt on the next paint after a look, shape or size change. Focus and
 * key events pass through the ring helper first.
 */
#include "ui/common/plain_button.h"

#include "ui/common/theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>

namespace halvane {

PlainButton::PlainButton(QWidget *parent, HoverFeedback::Transition transition)
    : QAbstractButton(parent), m_hover(new HoverFeedback(this, transition)) {
    // Takes focus from the keyboard only, not from a click.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // Repaints on press and release so the pressed dimming follows isDown().
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void PlainButton::setCardLook(const Look &normal, const Look &hovered, qreal radius, qreal strokeWidth) {
    m_normal = normal;
    m_hovered = hovered;
    m_radius = radius;
    m_strokeWidth = strokeWidth;
    m_shape.clear();
    update();
}

void PlainButton::setCapsule(bool capsule) {
    m_capsule = capsule;
    m_shape.clear();
    update();
}

void PlainButton::setPressedDimming(bool on) {
    // No repaint here; the setting applies from the next paint.
    m_dimPressed = on;
}

QSize PlainButton::sizeHint() const {
    // With no layout set, it asks for no size at all.
    return layout() ? layout()->sizeHint() : QSize(0, 0);
}

QSize PlainButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize(0, 0);
}

void PlainButton::resizeEvent(QResizeEvent *event) {
    m_shape.clear();
    QAbstractButton::resizeEvent(event);
}

void PlainButton::paintEvent(QPaintEvent *) {
    const qreal t = m_hover->progress();
    const QColor fill = theme::mix(m_normal.fill, m_hovered.fill, t);
    const QColor stroke = theme::mix(m_normal.stroke, m_hovered.stroke, t);
    const bool ring = m_ring.isShown(*this);
    // Nothing would show, so painting stops before a painter is made.
    if (fill.alpha() == 0 && stroke.alpha() == 0 && !ring)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_dimPressed && isDown())
        painter.setOpacity(0.7);
    if (m_shape.isEmpty()) {
        // The pen is centred on the outline, so insetting by half its width keeps the stroke
        // inside the widget: width 2 gives inset 1.
        const qreal inset = m_strokeWidth / 2;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        m_shape = (m_capsule ? theme::capsule(box) : theme::continuousRoundedRect(box, m_radius)).toFillPolygon();
    }
    // A transparent stroke draws no pen, leaving only the fill.
    painter.setPen(stroke.alpha() > 0 ? QPen(stroke, m_strokeWidth) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawPolygon(m_shape);
    if (ring)
        FocusRing::paint(painter, *this, QRectF(rect()), m_radius, m_capsule, fill);
}

void PlainButton::focusInEvent(QFocusEvent *event) {
    m_ring.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

void PlainButton::focusOutEvent(QFocusEvent *event) {
    m_ring.focusOut(event);
    QAbstractButton::focusOutEvent(event);
}

void PlainButton::keyPressEvent(QKeyEvent *event) {
    // The ring helper sees the key first; when it returns true, the button's own key handling is
    // skipped.
    if (!m_ring.keyPress(*this, event))
        QAbstractButton::keyPressEvent(event);
}

void PlainButton::keyReleaseEvent(QKeyEvent *event) {
    if (!m_ring.keyRelease(*this, event))
        QAbstractButton::keyReleaseEvent(event);
}

bool PlainButton::showsFocusRing() const {
    return m_ring.isShown(*this);
}

} // namespace halvane

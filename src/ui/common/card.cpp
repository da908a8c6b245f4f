/*
 * Draws a filled, optionally stroked rounded rectangle or capsule and, when an editable text field
 * directly on it has the keyboard focus, an extra outline in that field's focus colour. The shape
 * is cached as a polygon and dropped whenever size, radius, stroke or capsule change; the fill is
 * a fixed colour or a theme ink evaluated at each paint. A connection to the application's focus
 * changes repaints the card only when the focused-field state flips.
 */
#include "ui/common/card.h"

#include "ui/common/text_field.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace halvane {

namespace {

bool isEditableText(const QWidget *widget) {
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    return false;
}

// A field that draws its own outline shows its own focus.
bool drawsOwnOutline(const QWidget *widget) {
    const auto *field = qobject_cast<const TextField *>(widget);
    return field && field->look() == TextField::Look::rounded;
}

} // namespace

Card::Card(const QColor &fill, qreal radius, QWidget *parent) : QWidget(parent), m_fill(fill), m_radius(radius) {
    setAttribute(Qt::WA_TranslucentBackground);
    connect(qApp, &QApplication::focusChanged, this, [this] {
        const bool focused = focusedField() != nullptr;
        // Repaints only on a change of state, not on every focus move in the application.
        if (focused != m_fieldFocused) {
            m_fieldFocused = focused;
            update();
        }
    });
}

QWidget *Card::focusedField() const {
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !isEditableText(focus) || drawsOwnOutline(focus) || !isAncestorOf(focus))
        return nullptr;
    // A Card between the focus widget and this one owns the field, so only the innermost card
    // draws the focus outline.
    for (QWidget *w = focus->parentWidget(); w && w != this; w = w->parentWidget())
        if (qobject_cast<Card *>(w))
            return nullptr;
    return focus;
}

Card::Card(theme::Ink fill, qreal radius, QWidget *parent) : Card(QColor(), radius, parent) {
    // The delegated constructor leaves m_fill invalid, so shownFill goes by the ink.
    m_ink = std::move(fill);
}

void Card::setFill(const QColor &fill) {
    m_fill = fill;
    m_ink = nullptr;
    update();
}

void Card::setFill(theme::Ink fill) {
    m_fill = QColor();
    m_ink = std::move(fill);
    update();
}

void Card::setStroke(const QColor &stroke, qreal width) {
    m_stroke = stroke;
    m_strokeWidth = width;
    m_shape.clear();
    update();
}

void Card::setRadius(qreal radius) {
    m_radius = radius;
    m_shape.clear();
    update();
}

void Card::setCapsule(bool capsule) {
    m_capsule = capsule;
    m_shape.clear();
    update();
}

QColor Card::shownFill() const {
    if (m_ink)
        return m_ink(this);
    return m_fill.isValid() ? m_fill : theme::withAlpha(theme::primary(this), 0.05);
}

void Card::resizeEvent(QResizeEvent *event) {
    m_shape.clear();
    QWidget::resizeEvent(event);
}

void Card::paintEvent(QPaintEvent *) {
    if (m_shape.isEmpty()) {
        // With a visible stroke the shape shrinks by half the pen width so the line stays inside
        // the widget; a width of 2 insets by 1 on every side.
        const qreal inset = m_stroke.alpha() > 0 ? m_strokeWidth / 2 : 0;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        m_shape = (m_capsule ? theme::capsule(box) : theme::continuousRoundedRect(box, m_radius)).toFillPolygon();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_stroke.alpha() > 0 ? QPen(m_stroke, m_strokeWidth) : QPen(Qt::NoPen));
    painter.setBrush(shownFill());
    painter.drawPolygon(m_shape);
    if (QWidget *field = focusedField()) {
        const qreal width = TextField::focusedStrokeWidth;
        // The focus outline is inset by its own width, not the card's stroke, and drawn as a fresh
        // path rather than the cached polygon.
        const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(TextField::focusedStroke(*field), width));
        painter.drawPath(m_capsule ? theme::capsule(box) : theme::continuousRoundedRect(box, m_radius));
    }
}

} // namespace halvane

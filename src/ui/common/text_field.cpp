/*
 * A QLineEdit that paints its own rounded background and leading symbol underneath the text
 * QLineEdit draws. refresh derives the palette from the tint and theme, and sets text margins so
 * the text clears the padding and symbol. Setters either rerun refresh or only repaint.
 * changeEvent reruns refresh whenever the parent, style or palette changes.
 */
#include "ui/common/text_field.h"

#include "ui/common/symbol_image.h"

#include <QEvent>
#include <QPainter>

namespace halvane {

TextField::TextField(const QString &placeholder, QWidget *parent) : QLineEdit(parent) {
    setPlaceholderText(placeholder);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(theme::font(theme::TextStyle::body));
    refresh();
}

void TextField::setLook(Look look) {
    m_look = look;
    refresh();
}

void TextField::setTextStyle(theme::TextStyle style, QFont::Weight weight) {
    setFont(theme::font(style, weight));
    updateGeometry();
}

void TextField::setLeadingSymbol(const QString &name) {
    m_symbol = name;
    refresh();
}

void TextField::setTint(const QColor &tint) {
    m_tint = tint;
    refresh();
}

QColor TextField::focusedStroke(const QWidget &field) {
    const auto *own = qobject_cast<const TextField *>(&field);
    // A widget that is not a TextField, or a TextField with no tint set, falls back to the theme's
    // cyan. The result is always drawn at 85 % alpha.
    const QColor tint = own && own->m_tint.isValid() ? own->m_tint : theme::cyan(&field);
    return theme::withAlpha(tint, 0.85);
}

void TextField::setColors(const QColor &fill, const QColor &stroke) {
    m_fill = fill;
    m_stroke = stroke;
    update();
}

void TextField::setCornerRadius(qreal radius) {
    m_radius = radius;
    update();
}

void TextField::setInsets(int padding, int symbolSide, int symbolGap) {
    m_padding = padding;
    m_symbolSide = symbolSide;
    m_symbolGap = symbolGap;
    refresh();
}

void TextField::setLarge(bool large) {
    m_large = large;
    updateGeometry();
}

void TextField::refresh() {
    // The palette carries the colours QLineEdit draws itself: no fill of its own, the caret and selection in the tint.
    QPalette p = palette();
    const QColor tint = m_tint.isValid() ? m_tint : theme::cyan(this);
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, theme::primary(this));
    p.setColor(QPalette::PlaceholderText, theme::tertiary(this));
    p.setColor(QPalette::Highlight, theme::withAlpha(tint, 0.45));
    p.setColor(QPalette::HighlightedText, theme::primary(this));
    // Setting the same colours again would only announce another palette change.
    if (p != palette())
        setPalette(p);
    const int left = m_look == Look::plain ? 0 : m_padding;
    // With the defaults, a rounded field with a symbol gets a left margin of 8 + 14 + 6 = 28 and a
    // right margin of 8. A plain field without a symbol gets 0 on both sides.
    setTextMargins(left + (m_symbol.isEmpty() ? 0 : m_symbolSide + m_symbolGap), 0,
                   m_look == Look::plain ? 0 : m_padding, 0);
    update();
}

QSize TextField::sizeHint() const {
    QSize size = QLineEdit::sizeHint();
    // A plain field keeps QLineEdit's font-based height. A rounded one is fixed at 28 or 34
    // whatever its font.
    size.setHeight(m_look == Look::plain ? size.height() : (m_large ? 34 : 28));
    return size;
}

QSize TextField::minimumSizeHint() const {
    QSize size = QLineEdit::minimumSizeHint();
    // Layouts cannot squeeze the field below its hinted height.
    size.setHeight(sizeHint().height());
    return size;
}

void TextField::changeEvent(QEvent *event) {
    // The base class runs first, so palette() already reflects the new parent or style when
    // refresh reads it.
    QLineEdit::changeEvent(event);
    // A new appearance (the parent's palette, also one made dark after the field was built) resets the derived
    // colours: text and placeholder in the light colours stay unreadable on a dark panel.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange)
        refresh();
}

void TextField::paintEvent(QPaintEvent *event) {
    {
        // Scoped so this painter ends before QLineEdit::paintEvent opens its own, since a widget
        // takes only one active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A disabled field dims its background and symbol to half. The text is dimmed by
        // QLineEdit's own disabled palette.
        if (!isEnabled())
            painter.setOpacity(0.5);
        if (m_look == Look::rounded) {
            const QColor fill = m_fill.isValid() ? m_fill : theme::isDark(this) ? theme::white(0.07) : theme::white();
            QColor stroke = m_stroke.isValid() ? m_stroke : theme::withAlpha(theme::primary(this), 0.15);
            if (hasFocus())
                stroke = focusedStroke(*this);
            // Inset by half a pixel so the 1-pixel hairline falls on whole pixels and stays inside
            // the widget.
            const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            const QPainterPath shape = theme::continuousRoundedRect(box, m_radius);
            painter.setPen(QPen(stroke, hasFocus() ? focusedStrokeWidth : 1));
            painter.setBrush(fill);
            painter.drawPath(shape);
        }
        if (!m_symbol.isEmpty()) {
            const qreal x = m_look == Look::plain ? 0 : m_padding;
            // x matches where refresh starts the left margin, so the symbol sits in the space
            // reserved before the text, centred vertically.
            SymbolImage::paint(painter, QRectF(x, (height() - m_symbolSide) / 2.0, m_symbolSide, m_symbolSide),
                               m_symbol, theme::secondary(this));
        }
    }
    QLineEdit::paintEvent(event);
}

} // namespace halvane

/*
 * Paints a push button entirely by hand, from a style, a size, a tint, a content colour and an
 * optional symbol. Setters store the state and then refresh the font, the geometry or the paint as
 * each needs. sizeHint and paintEvent measure alike (text advance, symbol size, a 5 px gap and the
 * side padding), so a button given its hint shows its whole label. Focus and key events go to the
 * FocusRing member before the base class, and hover comes from HoverFeedback.
 */
#include "ui/common/kit_button.h"

#include "ui/common/focus_ring.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/symbol_image.h"
#include "ui/common/theme.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace halvane {

KitButton::KitButton(const QString &text, ButtonStyle style, QWidget *parent)
    : QAbstractButton(parent), m_style(style), m_hover(new HoverFeedback(this)) {
    setText(text);
    // TabFocus only: a click does not focus the button.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // After setText, so the first size hint already uses the style's font.
    refreshFont();
}

void KitButton::setButtonStyle(ButtonStyle style) {
    m_style = style;
    refreshFont();
    update();
}

void KitButton::setControlSize(ControlSize size) {
    m_size = size;
    refreshFont();
    updateGeometry();
    update();
}

QColor KitButton::ownTint() const {
    // A named tint is resolved at each call, so it follows appearance changes; otherwise m_tint,
    // which stays invalid when no tint is set.
    return m_namedTint ? theme::color(*m_namedTint, this) : m_tint;
}

QColor KitButton::tint() const {
    const QColor own = ownTint();
    return own.isValid() ? own : palette().color(QPalette::Highlight);
}

void KitButton::setTint(const QColor &tint) {
    // With a named tint active, m_tint is invalid, so setTint(QColor()) still goes on and clears
    // the named tint.
    if (tint == m_tint && !m_namedTint)
        return;
    m_tint = tint;
    m_namedTint.reset();
    update();
}

void KitButton::setTint(theme::SystemColor tint) {
    // An empty optional never equals a value, so the first named tint always applies.
    if (m_namedTint == tint)
        return;
    m_tint = QColor();
    m_namedTint = tint;
    update();
}

void KitButton::setContentColor(const QColor &color) {
    if (color == m_content && !m_contentLevel)
        return;
    m_content = color;
    m_contentLevel.reset();
    update();
}

void KitButton::setContentColor(theme::Hierarchy level) {
    // Each content setter clears the other form, so at most one of m_content and m_contentLevel is
    // set.
    if (m_contentLevel == level && !m_content.isValid())
        return;
    m_content = QColor();
    m_contentLevel = level;
    update();
}

void KitButton::setSymbol(const QString &symbol) {
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    updateGeometry();
    update();
}

void KitButton::setSymbolTrailing(bool trailing) {
    // Neither side nor shape enters sizeHint, so a repaint is enough.
    m_trailing = trailing;
    update();
}

void KitButton::setCapsule(bool capsule) {
    m_capsule = capsule;
    update();
}

void KitButton::setTextWeight(QFont::Weight weight) {
    m_weight = weight;
    refreshFont();
}

void KitButton::setFullWidth(bool full) {
    m_fullWidth = full;
    setSizePolicy(full ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

bool KitButton::isHovered() const {
    return m_hover->isHovered();
}

void KitButton::refreshFont() {
    // The text style follows the size: callout for small, title3 for large, body otherwise. A
    // prominent button left at Normal weight gets DemiBold, while any other chosen weight is kept
    // as it is.
    const theme::TextStyle style = m_size == ControlSize::small   ? theme::TextStyle::callout
                                   : m_size == ControlSize::large ? theme::TextStyle::title3
                                                                  : theme::TextStyle::body;
    const QFont::Weight weight =
        m_style == ButtonStyle::borderedProminent && m_weight == QFont::Normal ? QFont::DemiBold : m_weight;
    setFont(theme::font(style, weight));
    updateGeometry();
}

int KitButton::controlHeight() const {
    // Taller with a larger text, so the label keeps its room.
    switch (m_size) {
    case ControlSize::small:
        return theme::scaled(22);
    case ControlSize::regular:
        return theme::scaled(28);
    case ControlSize::large:
        return theme::scaled(38);
    }
    // Reached only for a value outside the enum.
    return theme::scaled(28);
}

int KitButton::horizontalPadding() const {
    // A plain button has no fill to pad, only room for the focus ring at its sides.
    if (m_style == ButtonStyle::plain)
        return FocusRing::roomAcross;
    switch (m_size) {
    case ControlSize::small:
        return 9;
    case ControlSize::regular:
        return 12;
    case ControlSize::large:
        return 18;
    }
    return 12;
}

qreal KitButton::symbolSize() const {
    // 1.25 times the pixel size of the text style; a 16 px style gives a 20 px symbol before
    // scaling.
    return theme::scaled(theme::pixelSize(m_size == ControlSize::small   ? theme::TextStyle::callout
                                          : m_size == ControlSize::large ? theme::TextStyle::title3
                                                                         : theme::TextStyle::body) *
                         1.25);
}

QSize KitButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Text 40 wide with a 20 px symbol: 40 + 20 + 5 = 65, and for a regular bordered button 65 + 2
    // × 12 = 89 wide.
    qreal width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        width += symbolSize() + (text().isEmpty() ? 0 : 5);
    // A plain button is one text line tall plus the ring's room above and below, and at least as
    // tall as the symbol. The other styles use the fixed control height.
    const int h = m_style == ButtonStyle::plain
                      ? std::max(static_cast<int>(std::ceil(metrics.height())) + 2 * FocusRing::roomAlong,
                                 static_cast<int>(std::ceil(symbolSize())))
                      : controlHeight();
    return QSize(static_cast<int>(std::ceil(width)) + 2 * horizontalPadding(), h);
}

QSize KitButton::minimumSizeHint() const {
    // A layout cannot squeeze the button below its content.
    return sizeHint();
}

QColor KitButton::fillColor() const {
    switch (m_style) {
    case ButtonStyle::plain:
        return Qt::transparent;
    case ButtonStyle::bordered:
        return ownTint().isValid() ? theme::withAlpha(ownTint(), 0.18) : theme::withAlpha(theme::primary(this), 0.09);
    case ButtonStyle::borderedProminent:
        return tint();
    }
    return Qt::transparent;
}

QColor KitButton::contentColor() const {
    if (m_content.isValid())
        return m_content;
    if (m_contentLevel)
        return theme::label(*m_contentLevel, this);
    switch (m_style) {
    case ButtonStyle::plain:
        return ownTint().isValid() ? ownTint() : theme::primary(this);
    case ButtonStyle::bordered:
        return ownTint().isValid() ? ownTint() : theme::primary(this);
    case ButtonStyle::borderedProminent:
        // The text colour is chosen for contrast against the solid fill.
        return theme::readableTextOn(tint());
    }
    return theme::primary(this);
}

void KitButton::changeEvent(QEvent *event) {
    // The disabled opacity and the palette-based colours are both read while painting.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}

void KitButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);

    // The half-pixel inset puts the 1 px border on pixel centres, inside the rect.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The focus ring gets the same radius and shape, so it follows the button's outline.
    const qreal radius = m_capsule ? box.height() / 2 : (m_size == ControlSize::large ? 9 : 6);
    const QPainterPath shape = m_capsule ? theme::capsule(box) : theme::continuousRoundedRect(box, radius);
    const bool hovered = isEnabled() && isHovered();
    const bool pressed = isDown();

    if (m_style != ButtonStyle::plain) {
        QColor fill = fillColor();
        // Pressed takes precedence over hover: 18 % toward black, or when hovered 12 % (prominent)
        // or 6 % (bordered) toward white.
        if (pressed)
            fill = theme::mix(fill, Qt::black, 0.18);
        else if (hovered)
            fill = theme::mix(fill, Qt::white, m_style == ButtonStyle::borderedProminent ? 0.12 : 0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(shape);
        if (m_style == ButtonStyle::bordered) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(theme::withAlpha(theme::primary(this), 0.08), 1));
            painter.drawPath(shape);
        }
    }
    if (m_ring.isShown(*this))
        FocusRing::paint(painter, *this, box, radius, m_capsule, fillColor());

    QColor ink = contentColor();
    // With no fill to shade, a plain button fades its ink instead: alpha × 0.75 when hovered, ×
    // 0.5 when pressed.
    if (m_style == ButtonStyle::plain && (pressed || hovered))
        ink = theme::withAlpha(ink, ink.alphaF() * (pressed ? 0.5 : 0.75));
    const QFontMetricsF metrics(font());
    const qreal textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const qreal symbol = m_symbol.isEmpty() ? 0 : symbolSize();
    const qreal gap = (symbol > 0 && textWidth > 0) ? 5 : 0;
    const qreal available = width() - 2.0 * horizontalPadding();
    // Width 100, padding 12: 76 available; with a 20 px symbol and the 5 px gap, the text gets at
    // most 51 and an 80 px label is elided.
    const qreal shownTextWidth = std::max<qreal>(0, std::min(textWidth, available - symbol - gap));
    // The symbol, gap and text are centred as one group, and x walks across them.
    qreal x = (width() - (symbol + gap + shownTextWidth)) / 2.0;
    const qreal cy = QRectF(rect()).center().y();
    // Shared by the leading and trailing cases; it moves x past the symbol and the gap.
    auto drawSymbol = [&] {
        if (symbol <= 0)
            return;
        SymbolImage::paint(painter, QRectF(x, cy - symbol / 2, symbol, symbol), m_symbol, ink);
        x += symbol + gap;
    };
    if (!m_trailing)
        drawSymbol();
    if (shownTextWidth > 0) {
        painter.setPen(ink);
        painter.setFont(font());
        // The half pixel of slack keeps a label that just fits from being elided by fractional
        // widths.
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, shownTextWidth + 0.5);
        painter.drawText(QRectF(x, 0, shownTextWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += shownTextWidth + gap;
    }
    if (m_trailing)
        drawSymbol();
}

void KitButton::focusInEvent(QFocusEvent *event) {
    // The ring sees the focus reason before the base class handles the event.
    m_ring.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

void KitButton::focusOutEvent(QFocusEvent *event) {
    m_ring.focusOut(event);
    QAbstractButton::focusOutEvent(event);
}

void KitButton::keyPressEvent(QKeyEvent *event) {
    // The ring claims Return and Enter; every other key goes to QAbstractButton.
    if (!m_ring.keyPress(*this, event))
        QAbstractButton::keyPressEvent(event);
}

void KitButton::keyReleaseEvent(QKeyEvent *event) {
    if (!m_ring.keyRelease(*this, event))
        QAbstractButton::keyReleaseEvent(event);
}

bool KitButton::showsFocusRing() const {
    // The same test paintEvent uses to draw the ring.
    return m_ring.isShown(*this);
}

} // namespace halvane

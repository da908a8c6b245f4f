/*
 * Paints a compact button: an optional leading symbol, one line of text elided to fit, and an
 * optional trailing symbol that acts as a button of its own emitting trailingClicked. Layout
 * setters call invalidate, which drops the cached shape and prepared text for the next paint to
 * rebuild; setters that change size also call updateGeometry. When the body is not clickable only
 * the trailing area is a hit, and a keyboard click becomes trailingClicked. Key events go to the
 * focus ring first.
 */
#include "ui/common/chip.h"

#include "ui/common/hover_feedback.h"
#include "ui/common/symbol_image.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace halvane {

Chip::Chip(const QString &text, QWidget *parent) : QAbstractButton(parent), m_hover(new HoverFeedback(this)) {
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFont(theme::font(theme::TextStyle::caption));
    m_content = theme::secondary(this);
    // A press by keyboard reaches the body alone; where the body does nothing, it is a press on the trailing symbol
    // (a chip whose only use is its remove cross is removed with Space or Return).
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_bodyClickable && !m_trailing.isEmpty())
            emit trailingClicked();
    });
}

void Chip::setTextStyle(theme::TextStyle style, QFont::Weight weight) {
    setFont(theme::font(style, weight));
}

void Chip::setColors(const QColor &content, const QColor &fill, const QColor &stroke) {
    m_content = content;
    m_fill = fill;
    m_stroke = stroke;
    update();
}

void Chip::setHoverColors(const QColor &fill, const QColor &stroke) {
    m_hoverFill = fill;
    m_hoverStroke = stroke;
    update();
}

void Chip::setRadius(qreal radius) {
    m_radius = radius;
    invalidate();
}

void Chip::setCapsule(bool capsule) {
    m_capsule = capsule;
    invalidate();
}

void Chip::setPadding(qreal horizontal, qreal vertical) {
    m_padH = horizontal;
    m_padV = vertical;
    invalidate();
    updateGeometry();
}

void Chip::setSpacing(qreal spacing) {
    m_spacing = spacing;
    invalidate();
    updateGeometry();
}

void Chip::setLeadingSymbol(const QString &name, qreal pointSize) {
    m_leading = name;
    m_leadingSize = pointSize;
    invalidate();
    updateGeometry();
}

void Chip::setTrailingSymbol(const QString &name, qreal pointSize) {
    m_trailing = name;
    m_trailingSize = pointSize;
    invalidate();
    updateGeometry();
}

void Chip::setBodyClickable(bool clickable) {
    // Read only by hit tests and keyboard clicks; nothing drawn depends on it, so no repaint.
    m_bodyClickable = clickable;
}

void Chip::setTextColor(const QColor &color) {
    m_textColor = color;
    update();
}

bool Chip::isHovered() const {
    return m_hover->isHovered();
}

qreal Chip::symbolBox(qreal pointSize) const {
    const qreal size = pointSize > 0 ? pointSize : QFontInfo(font()).pixelSize();
    // The box is 15 % larger than the point size, rounded up; a zero or negative size falls back
    // to the font's pixel size. A size of 12 gives ceil(13.8) = 14.
    return std::ceil(size * 1.15);
}

qreal Chip::leadingWidth() const {
    // Each symbol takes its box plus one spacing gap; an empty name takes no room.
    return m_leading.isEmpty() ? 0 : symbolBox(m_leadingSize) + m_spacing;
}

qreal Chip::trailingWidth() const {
    return m_trailing.isEmpty() ? 0 : symbolBox(m_trailingSize) + m_spacing;
}

QRectF Chip::trailingRect() const {
    if (m_trailing.isEmpty())
        return {};
    const qreal box = symbolBox(m_trailingSize);
    // The cross reacts a little beyond its glyph, up to the chip's edges.
    return QRectF(width() - m_padH - box - m_spacing / 2, 0, box + m_padH + m_spacing / 2, height());
}

void Chip::invalidate() {
    m_valid = false;
    m_shape.clear();
    update();
}

QString Chip::shownText() const {
    // The width check also catches a width that changed without invalidate being called.
    if (!m_valid || m_validWidth != width()) {
        QString line = text();
        // Newlines become spaces so the text stays on one line, as sizeHint measures it.
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const qreal room = width() - 2 * m_padH - leadingWidth() - trailingWidth();
        const QFontMetricsF metrics(font());
        // Text that fits is kept as it is; only an overflow is elided, within the room between
        // padding and symbols.
        m_shown = metrics.horizontalAdvance(line) <= room ? line : metrics.elidedText(line, Qt::ElideRight, room);
        m_static.setText(m_shown);
        m_static.setTextFormat(Qt::PlainText);
        m_static.setPerformanceHint(QStaticText::AggressiveCaching);
        m_static.prepare(QTransform(), font());
        m_valid = true;
        m_validWidth = width();
    }
    return m_shown;
}

QSize Chip::sizeHint() const {
    const QFontMetricsF metrics(font());
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qreal textWidth = metrics.horizontalAdvance(line);
    qreal contentHeight = metrics.height();
    if (!m_leading.isEmpty())
        contentHeight = std::max(contentHeight, symbolBox(m_leadingSize));
    if (!m_trailing.isEmpty())
        contentHeight = std::max(contentHeight, symbolBox(m_trailingSize));
    // Padding 8, a 14 box with spacing 4 at each end and text 50 wide give 16 + 18 + 50 + 18 =
    // 102.
    const qreal w = 2 * m_padH + leadingWidth() + textWidth + trailingWidth();
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(contentHeight + 2 * m_padV)));
}

QSize Chip::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal w = 2 * m_padH + leadingWidth() + trailingWidth() +
                    std::min(metrics.horizontalAdvance(text()), metrics.horizontalAdvance(QStringLiteral("M…")));
    return QSize(static_cast<int>(std::ceil(w)), sizeHint().height());
}

void Chip::resizeEvent(QResizeEvent *event) {
    invalidate();
    QAbstractButton::resizeEvent(event);
}

void Chip::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) {
        invalidate();
        updateGeometry();
    }
    QAbstractButton::changeEvent(event);
}

bool Chip::hitButton(const QPoint &pos) const {
    if (!rect().contains(pos))
        return false;
    // Outside the trailing area a body that is not clickable takes no press, so the button never
    // goes down there.
    return m_bodyClickable || trailingRect().contains(pos);
}

void Chip::mouseReleaseEvent(QMouseEvent *event) {
    // The trailing symbol is a button of its own: its click is not the chip's.
    if (event->button() == Qt::LeftButton && isDown() && trailingRect().contains(event->position())) {
        setDown(false);
        event->accept();
        emit trailingClicked();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void Chip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const qreal t = m_hover->progress();
    // Without a hover colour the base colour stays; otherwise the hover progress t weighs the
    // blend toward it.
    const QColor fill = m_hoverFill.isValid() ? theme::mix(m_fill, m_hoverFill, t) : m_fill;
    const QColor stroke = m_hoverStroke.isValid() ? theme::mix(m_stroke, m_hoverStroke, t) : m_stroke;
    if (fill.alpha() > 0 || stroke.alpha() > 0) {
        if (m_shape.isEmpty()) {
            // The half-pixel inset keeps the 1-pixel stroke inside the widget.
            const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            m_shape = (m_capsule ? theme::capsule(box) : theme::continuousRoundedRect(box, m_radius)).toFillPolygon();
        }
        painter.setPen(stroke.alpha() > 0 ? QPen(stroke, 1) : QPen(Qt::NoPen));
        painter.setBrush(fill);
        painter.drawPolygon(m_shape);
    }
    if (m_ring.isShown(*this))
        FocusRing::paint(painter, *this, QRectF(rect()), m_radius, m_capsule, fill);
    const qreal cy = height() / 2.0;
    qreal x = m_padH;
    if (!m_leading.isEmpty()) {
        const qreal box = symbolBox(m_leadingSize);
        SymbolImage::paint(painter, QRectF(x, cy - box / 2, box, box), m_leading, m_content);
        x += box + m_spacing;
    }
    // Called for its side effect: it refreshes m_static before it is drawn.
    shownText();
    painter.setPen(m_textColor.isValid() ? m_textColor : m_content);
    painter.setFont(font());
    painter.drawStaticText(QPointF(x, cy - m_static.size().height() / 2), m_static);
    if (!m_trailing.isEmpty()) {
        const qreal box = symbolBox(m_trailingSize);
        // The trailing symbol is anchored to the right padding, so the elided text never moves it.
        SymbolImage::paint(painter, QRectF(width() - m_padH - box, cy - box / 2, box, box), m_trailing, m_content);
    }
}

void Chip::focusInEvent(QFocusEvent *event) {
    m_ring.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

void Chip::focusOutEvent(QFocusEvent *event) {
    m_ring.focusOut(event);
    QAbstractButton::focusOutEvent(event);
}

void Chip::keyPressEvent(QKeyEvent *event) {
    // The focus ring handles a key first; only keys it does not take reach the button.
    if (!m_ring.keyPress(*this, event))
        QAbstractButton::keyPressEvent(event);
}

void Chip::keyReleaseEvent(QKeyEvent *event) {
    if (!m_ring.keyRelease(*this, event))
        QAbstractButton::keyReleaseEvent(event);
}

} // namespace halvane

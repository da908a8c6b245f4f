#include "ui/common/elided_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace halvane {

namespace {

// Line breaks in outside text would break the one-line look; they are shown as spaces.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    return text;
}

} // namespace

ElidedLabel::ElidedLabel(const QString &text, theme::TextStyle style, QWidget *parent) : QWidget(parent), m_text(text) {
    setFont(theme::font(style));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ElidedLabel::setText(const QString &text) {
    if (text == m_text)
        return;
    // A ticking text (a time, a count) mostly keeps its width in whole pixels: then its size hints stay, and the
    // window is not laid out again.
    const qreal before = wholeWidth();
    m_text = text;
    m_wholeWidth = -1;
    invalidate();
    if (std::ceil(wholeWidth()) != std::ceil(before))
        updateGeometry();
    update();
}

void ElidedLabel::setTextStyle(theme::TextStyle style, QFont::Weight weight) {
    setFont(theme::font(style, weight));
    updateGeometry();
}

void ElidedLabel::setTextStyle(theme::TextStyle style) {
    setFont(theme::font(style));
    updateGeometry();
}

void ElidedLabel::setHierarchy(theme::Hierarchy level) {
    m_level = level;
    m_color = QColor();
    update();
}

void ElidedLabel::setColor(const QColor &color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QColor ElidedLabel::shownColor() const {
    return m_color.isValid() ? m_color : theme::label(m_level, this);
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    m_elide = mode;
    invalidate();
    update();
}

void ElidedLabel::setStrikeOut(bool on) {
    QFont f = font();
    f.setStrikeOut(on);
    setFont(f);
}

void ElidedLabel::setTextOpacity(qreal opacity) {
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void ElidedLabel::invalidate() {
    m_valid = false;
}

QString ElidedLabel::shownText() const {
    if (!m_valid || m_validWidth != width()) {
        // A text that fits is shown whole, without shaping it once more to cut it.
        const QString line = oneLine(m_text);
        m_shown = wholeWidth() <= width() ? line : QFontMetricsF(font()).elidedText(line, m_elide, width());
        m_static.setText(m_shown);
        m_static.setTextFormat(Qt::PlainText);
        m_static.setPerformanceHint(QStaticText::AggressiveCaching);
        m_static.prepare(QTransform(), font());
        m_valid = true;
        m_validWidth = width();
    }
    return m_shown;
}

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    invalidate();
    QWidget::resizeEvent(event);
}

qreal ElidedLabel::wholeWidth() const {
    if (m_wholeWidth < 0)
        m_wholeWidth = QFontMetricsF(font()).horizontalAdvance(oneLine(m_text));
    return m_wholeWidth;
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(wholeWidth())) + 1, static_cast<int>(std::ceil(metrics.height())));
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal ellipsis = metrics.horizontalAdvance(QStringLiteral("…"));
    const qreal whole = wholeWidth();
    return QSize(static_cast<int>(std::ceil(std::min(whole, ellipsis * 2))) + 1,
                 static_cast<int>(std::ceil(metrics.height())));
}

void ElidedLabel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) {
        m_wholeWidth = -1;
        invalidate();
        updateGeometry();
    }
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent *) {
    if (m_opacity <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(shownColor());
    painter.setFont(font());
    shownText();
    const QSizeF size = m_static.size();
    qreal x = 0;
    if (m_alignment & Qt::AlignHCenter)
        x = (width() - size.width()) / 2;
    else if (m_alignment & Qt::AlignRight)
        x = width() - size.width();
    qreal y = (height() - size.height()) / 2;
    if (m_alignment & Qt::AlignTop)
        y = 0;
    else if (m_alignment & Qt::AlignBottom)
        y = height() - size.height();
    painter.drawStaticText(QPointF(x, y), m_static);
}

} // namespace halvane

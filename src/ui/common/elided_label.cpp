/*
 * Shows one line of text cut with an ellipsis to the widget's width, keeping the shaped line (a
 * TextLine) between paints. Two caches share that one line object: wholeWidth lays out the whole
 * text for the size hints, and shownText lays out the text as shown at the current width, so
 * whichever ran last decides what m_line holds. setText compares the whole width in whole pixels
 * to choose between a new layout and a repaint of the changed glyphs alone. paintEvent can paint
 * the backdrop under the label first, then draws the line at the point topLeft gives for the
 * alignment.
 */
#include "ui/common/elided_label.h"

#include "ui/common/backdrop.h"
#include "ui/common/text_line.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace halvane {

namespace {

// Line breaks in outside text would break the one-line look; they are shown as spaces.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Unicode's line and paragraph separators end a line just as newlines do, so they are replaced
    // as well.
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    return text;
}

} // namespace

// The height stays at the hint. The background is translucent, so the label draws only its text
// unless setDrawsBackdrop asks it to paint what lies under it.
ElidedLabel::ElidedLabel(const QString &text, theme::TextStyle style, QWidget *parent)
    : QWidget(parent), m_text(text), m_line(std::make_unique<TextLine>(TextLine::Leading::included)) {
    setFont(theme::font(style));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

ElidedLabel::~ElidedLabel() = default;

QString ElidedLabel::plainToolTip(const QString &text) {
    // Wrapping the escaped text in <qt> makes the tooltip rich text on purpose, so markup-like
    // text shows literally. An empty text gives a null string, which means no tooltip.
    return text.isEmpty() ? QString() : QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

void ElidedLabel::setText(const QString &text) {
    if (text == m_text)
        return;
    // A ticking text (a time, a count) mostly keeps its width in whole pixels: then its size hints stay, and the
    // window is not laid out again, and only the glyphs that changed are drawn again.
    const qreal before = wholeWidth();
    std::unique_ptr<TextLine> shownBefore;
    // The old line is kept only while it matches the current width, that is, what is on screen;
    // otherwise changeSince gets null and the whole label repaints.
    if (m_valid && m_validWidth == width()) {
        shownBefore = std::move(m_line);
        m_line = std::make_unique<TextLine>(TextLine::Leading::included);
    }
    m_text = text;
    m_wholeWidth = -1;
    invalidate();
    // The widths are compared as whole pixels: 41.3 to 41.8 both round to 42, so only glyphs
    // repaint; 41.8 to 42.2 gives 42 against 43, so the label is laid out again.
    if (std::ceil(wholeWidth()) != std::ceil(before)) {
        updateGeometry();
        update();
        return;
    }
    const QRect change = changeSince(shownBefore.get());
    if (!change.isEmpty())
        update(change);
}

QRect ElidedLabel::changeSince(const TextLine *before) const {
    // With no earlier line, or a hidden label, there is nothing to compare against, so the whole
    // rect is returned.
    if (!before || !isVisible())
        return rect();
    // Lays m_line out for the current width; wholeWidth may have left the whole text in it.
    shownText();
    const QPointF at = topLeft(m_line->size());
    // A line whose size changed moves under centred or right alignment, so every pixel may differ.
    if (topLeft(before->size()) != at)
        return rect();
    const std::optional<QRectF> ink = m_line->changedInk(*before);
    // No answer from changedInk means the two lines cannot be compared; an empty one means nothing
    // visible changed.
    if (!ink)
        return rect();
    if (ink->isEmpty())
        return QRect();
    return glyphChangeArea(at.x() + ink->left(), at.x() + ink->right(), rect());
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
    m_named.reset();
    update();
}

void ElidedLabel::setColor(const QColor &color) {
    // Returns early only when that same explicit colour is already in force; a named colour set
    // earlier counts as different even though m_color is invalid then.
    if (color == m_color && !m_named)
        return;
    m_color = color;
    m_named.reset();
    update();
}

void ElidedLabel::setColor(theme::SystemColor color) {
    if (m_named == color && !m_color.isValid())
        return;
    m_color = QColor();
    m_named = color;
    update();
}

QColor ElidedLabel::shownColor() const {
    if (m_color.isValid())
        return m_color;
    // An explicit colour wins, then a named one, then the hierarchy level. The last two are
    // resolved against this widget at each draw, so they follow its appearance.
    return m_named ? theme::color(*m_named, this) : theme::label(m_level, this);
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    // The elide mode changes the shown text but not the whole width, so only the shown line is
    // dropped.
    m_elide = mode;
    invalidate();
    update();
}

void ElidedLabel::setStrikeOut(bool on) {
    QFont f = font();
    f.setStrikeOut(on);
    // setFont raises FontChange, and changeEvent drops both caches.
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
        // For example, a whole width of 120 in a label 80 wide is cut by elidedText to at most 80,
        // ellipsis included; at 130 wide the line is shown whole.
        m_shown = wholeWidth() <= width() ? line : QFontMetricsF(font()).elidedText(line, m_elide, width());
        m_line->setText(m_shown, QFont(font(), this));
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
    if (m_wholeWidth < 0) {
        // The line laid out whole, kept to be shown when it fits: the text is shaped once for both. It is drawn in
        // the font resolved for this screen, as a painter here draws it; a font sized in pixels measures the same.
        const QFont resolved(font(), this);
        m_line->setText(oneLine(m_text), resolved);
        // m_line now holds the whole text, which may not be what is shown, so shownText must lay
        // it out again.
        m_valid = false;
        // A font sized in points is measured with the widget font's metrics instead of the shaped
        // line.
        m_wholeWidth = font().pixelSize() > 0 ? m_line->advance()
                                               : QFontMetricsF(font()).horizontalAdvance(oneLine(m_text));
    }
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
    // The minimum is the whole text or two ellipses, whichever is narrower: a whole width of 15
    // and an ellipsis of 8 give min(15, 16) = 15, rounded up plus one, so 16.
    return QSize(static_cast<int>(std::ceil(std::min(whole, ellipsis * 2))) + 1,
                 static_cast<int>(std::ceil(metrics.height())));
}

void ElidedLabel::changeEvent(QEvent *event) {
    // A font change alters both widths, so both caches go and the layout is asked again. A palette
    // change only repaints, since the colour is resolved at paint time.
    if (event->type() == QEvent::FontChange) {
        m_wholeWidth = -1;
        invalidate();
        updateGeometry();
    }
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

QPointF ElidedLabel::topLeft(const QSizeF &size) const {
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
    return {x, y};
}

void ElidedLabel::setDrawsBackdrop(bool on) {
    backdrop::keepOpaque(this, on);
    update();
}

void ElidedLabel::paintEvent(QPaintEvent *event) {
    const bool opaque = testAttribute(Qt::WA_OpaquePaintEvent);
    // With the backdrop on, a faded-out label still paints what lies under it, so the old text is
    // covered.
    if (m_opacity <= 0.0 && !opaque)
        return;
    QPainter painter(this);
    if (opaque)
        backdrop::paintUnder(this, painter, event->region());
    if (m_opacity <= 0.0)
        return;
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(shownColor());
    // Ensures m_line holds the shown line, not the whole one wholeWidth may have left in it.
    shownText();
    m_line->drawAt(painter, topLeft(m_line->size()), event->region());
}

} // namespace halvane

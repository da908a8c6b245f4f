/*
 * Draws plain text itself, line by line. linesFor splits the text at its newlines, wraps each
 * paragraph with QTextLayout at the given width and, past the line limit, cuts and elides the last
 * kept line. The same lines feed heightForWidth, which counts them and keeps the answers for the
 * last four widths in a small ring, and paintEvent, which draws them at the widget's width.
 * sizeHint picks the width: the preferred one, or else the widest paragraph up to the scaled
 * limit. Every setter that changes the text, font or limit calls remeasure before updateGeometry,
 * so layouts never read a stale count.
 */
#include "ui/common/wrapping_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace halvane {

WrappingLabel::WrappingLabel(const QString &text, theme::TextStyle style, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(theme::font(style)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for the height at the width they offer, because the line count depends on it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(m_font);
    // Only text: clicks and hovering belong to the card or row underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WrappingLabel::setText(const QString &text) {
    // The same text returns early, with no new layout or paint.
    if (text == m_text)
        return;
    m_text = text;
    remeasure();
    updateGeometry();
    update();
}

void WrappingLabel::remeasure() {
    // Width −1 and natural width −1 both mean not yet measured.
    m_measured.fill(Measured{});
    m_naturalWidth = -1;
}

void WrappingLabel::setTextStyle(theme::TextStyle style, QFont::Weight weight) {
    m_font = theme::font(style, weight);
    setFont(m_font);
    remeasure();
    updateGeometry();
    update();
}

void WrappingLabel::setHierarchy(theme::Hierarchy level) {
    // The colours are cleared so that the hierarchy's label colour shows.
    m_level = level;
    m_color = QColor();
    m_named.reset();
    update();
}

void WrappingLabel::setColor(const QColor &color) {
    // Returns early only when this plain colour is already the one in use; a named colour still
    // set must be cleared.
    if (color == m_color && !m_named)
        return;
    m_color = color;
    m_named.reset();
    update();
}

void WrappingLabel::setColor(theme::SystemColor color) {
    if (m_named == color && !m_color.isValid())
        return;
    m_color = QColor();
    m_named = color;
    update();
}

// An explicit colour wins over a named one, and a named one over the hierarchy.
QColor WrappingLabel::shownColor() const {
    if (m_color.isValid())
        return m_color;
    return m_named ? theme::color(*m_named, this) : theme::label(m_level, this);
}

void WrappingLabel::setMaximumLines(int lines) {
    // A negative limit becomes 0, which means no limit.
    m_maxLines = std::max(0, lines);
    remeasure();
    updateGeometry();
    update();
}

void WrappingLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void WrappingLabel::setNaturalWidthLimit(int width) {
    // The limit is kept at 1 or more; theme::scaled enlarges it with the text size in sizeHint.
    m_naturalLimit = std::max(1, width);
    updateGeometry();
}

void WrappingLabel::setPreferredWidth(int width) {
    m_preferredWidth = std::max(0, width);
    updateGeometry();
}

void WrappingLabel::setTextOpacity(qreal opacity) {
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QStringList WrappingLabel::linesFor(int width) const {
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    bool cut = false;
    // Each paragraph wraps on its own; line breaks in the text are kept.
    for (const QString &paragraph : m_text.split(QLatin1Char('\n'))) {
        // The limit is checked before each paragraph as well, so a paragraph beyond it also cuts.
        // With a limit of 2, "a\nb\nc" stops at "c" and gives "a", "b…".
        if (m_maxLines > 0 && lines.size() == m_maxLines) {
            cut = true;
            break;
        }
        if (paragraph.isEmpty()) {
            // An empty paragraph keeps its blank line, and that line counts toward the limit.
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // A line made past the limit means more text follows, so the text is marked cut.
            if (m_maxLines > 0 && lines.size() == m_maxLines) {
                cut = true;
                break;
            }
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        if (cut)
            break;
    }
    if (cut) {
        const QFontMetrics metrics(m_font);
        // The last kept line loses trailing spaces and gains an ellipsis, and it is elided again
        // if it no longer fits the width.
        const QString last = lines.constLast().trimmed() + QStringLiteral("\u2026");
        lines.last() =
            metrics.horizontalAdvance(last) <= width ? last : metrics.elidedText(last, Qt::ElideRight, width);
    }
    return lines;
}

int WrappingLabel::heightForWidth(int width) const {
    int count = -1;
    for (const Measured &m : m_measured)
        if (m.width == width)
            count = m.lines;
    if (count < 0) {
        // At least one line, so an empty text still gets one line's height.
        count = static_cast<int>(std::max<qsizetype>(1, linesFor(width).size()));
        m_measured[static_cast<size_t>(m_nextMeasured)] = {width, count};
        // The ring overwrites its oldest slot: a fifth width replaces the first.
        m_nextMeasured = (m_nextMeasured + 1) % static_cast<int>(m_measured.size());
    }
    return QFontMetrics(m_font).lineSpacing() * count;
}

QSize WrappingLabel::sizeHint() const {
    if (m_preferredWidth > 0)
        return {m_preferredWidth, heightForWidth(m_preferredWidth)};
    // The widest paragraph on one line (rounded up, so it does not wrap at its own width), up to the limit.
    if (m_naturalWidth < 0) {
        const QFontMetricsF metrics(m_font);
        m_naturalWidth = 0;
        for (const QString &paragraph : m_text.split(QLatin1Char('\n')))
            m_naturalWidth = std::max(m_naturalWidth, metrics.horizontalAdvance(paragraph));
    }
    // The rows it stands in grow with the text size, and so does the limit.
    const int width = std::min(static_cast<int>(std::ceil(m_naturalWidth)) + 2, theme::scaled(m_naturalLimit));
    return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const {
    // At least 20 px wide and one line tall, whatever the text.
    return {20, QFontMetrics(m_font).lineSpacing()};
}

void WrappingLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setOpacity(m_opacity);
    painter.setPen(shownColor());
    const QFontMetrics metrics(m_font);
    const QStringList lines = linesFor(width());
    const int total = metrics.lineSpacing() * static_cast<int>(lines.size());
    int y = 0;
    if (m_alignment & Qt::AlignVCenter)
        y = (height() - total) / 2;
    for (const QString &line : lines) {
        // Word wrap leaves the break's space at a line's end; it is trimmed so right and centre
        // alignment do not count it.
        const QString shown = line.endsWith(QLatin1Char(' ')) ? line.trimmed() : line;
        int x = 0;
        const int advance = metrics.horizontalAdvance(shown);
        if (m_alignment & Qt::AlignHCenter)
            x = (width() - advance) / 2;
        else if (m_alignment & Qt::AlignRight)
            x = width() - advance;
        painter.drawText(QPoint(x, y + metrics.ascent()), shown);
        y += metrics.lineSpacing();
    }
}

void WrappingLabel::changeEvent(QEvent *event) {
    // The colours come from the palette at paint time, so a palette change only needs a repaint.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace halvane

/*
 * A plain-text label painted by hand. It wraps its text to the widget's width and, under a line
 * limit, cuts the last kept line with an ellipsis. shownLines is the one place that lays the text
 * out, and heightForWidth, isCut and paintEvent all build on it, so the measured lines and the
 * painted lines agree. Setters that change the font, text, line limit or preferred width call
 * updateGeometry so layouts ask for a new height. Colour, alignment and opacity setters only
 * repaint. The colour is the explicit one when it is valid, and otherwise the theme's label colour
 * for the hierarchy level.
 */
#include "ui/dock/dock_wrapped_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace halvane {

DockWrappedLabel::DockWrappedLabel(const QString &text, theme::TextStyle style, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_maxLines(maxLines) {
    setFont(theme::font(style));
    // The label takes no clicks; they go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets layouts call heightForWidth, so the height follows the width they give.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DockWrappedLabel::setText(const QString &text) {
    // Returning early skips a needless relayout and repaint when the text is unchanged.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void DockWrappedLabel::setTextStyle(theme::TextStyle style, QFont::Weight weight) {
    setFont(theme::font(style, weight));
    updateGeometry();
}

void DockWrappedLabel::setHierarchy(theme::Hierarchy level) {
    m_level = level;
    // Clears any explicit colour, so the hierarchy level takes effect again in shownColor.
    m_color = QColor();
    update();
}

void DockWrappedLabel::setColor(const QColor &color) {
    m_color = color;
    update();
}

void DockWrappedLabel::setMaxLines(int lines) {
    m_maxLines = lines;
    updateGeometry();
    update();
}

void DockWrappedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void DockWrappedLabel::setPreferredWidth(int width) {
    m_preferredWidth = width;
    updateGeometry();
}

void DockWrappedLabel::setTextOpacity(qreal opacity) {
    m_opacity = opacity;
    update();
}

QColor DockWrappedLabel::shownColor() const {
    return m_color.isValid() ? m_color : theme::label(m_level, this);
}

QStringList DockWrappedLabel::shownLines(int width) const {
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    QString text = m_text;
    // QTextLayout breaks lines at QChar::LineSeparator, so each newline in the text forces a line
    // break.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    // Breaks at word boundaries where it can, and inside a word only when that word is wider than
    // the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> ranges;
    // Only each line's start and length are kept; the strings are cut out after endLayout.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const QFontMetricsF metrics(font());
    // With m_maxLines at 0 or below, every line is kept. With 2 and 5 laid-out lines, 2 are kept.
    const qsizetype limit = m_maxLines > 0 ? std::min<qsizetype>(m_maxLines, ranges.size()) : ranges.size();
    for (qsizetype i = 0; i < limit; ++i) {
        const auto [start, length] = ranges.at(i);
        // Only the last kept line is cut, and only when lines were dropped. With a limit of 2 out
        // of 5 lines, index 1 is cut.
        const bool cut = i == limit - 1 && limit < ranges.size();
        if (cut) {
            // The cut line takes all the remaining text, flattened onto one line, so it fills the
            // width before the ellipsis. The appended " …" gives an ellipsis even when the rest
            // would fit.
            QString rest = text.mid(start);
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines.append(metrics.elidedText(rest.simplified() + QStringLiteral(" …"), Qt::ElideRight, width));
        } else {
            QString line = text.mid(start, length);
            // Removes the forced-break separator and the trailing spaces that a wrapped line keeps
            // at its end.
            line.remove(QChar::LineSeparator);
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            lines.append(line);
        }
    }
    return lines;
}

bool DockWrappedLabel::isCut(int width) const {
    const QStringList lines = shownLines(width);
    // Looks for the ellipsis character that shownLines appends to a cut last line.
    return !lines.isEmpty() && lines.last().endsWith(QChar(0x2026));
}

int DockWrappedLabel::heightForWidth(int width) const {
    const QFontMetricsF metrics(font());
    // Empty text still reserves one line. For example, 3 lines at a line spacing of 16.4 give
    // ceil(49.2) = 50.
    const qsizetype count = std::max<qsizetype>(1, shownLines(width).size());
    return static_cast<int>(std::ceil(count * metrics.lineSpacing()));
}

QSize DockWrappedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The unwrapped text's advance, rounded up and widened by one pixel.
    const int ideal = static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 1;
    // A preferred width wins. Otherwise the text's own width is used, capped at 360, so a 500-wide
    // text asks for 360 and wraps.
    const int width = m_preferredWidth > 0 ? m_preferredWidth : std::min(ideal, 360);
    return {width, heightForWidth(width)};
}

QSize DockWrappedLabel::minimumSizeHint() const {
    // One character and an ellipsis wide, one line tall.
    const QFontMetricsF metrics(font());
    return {static_cast<int>(metrics.horizontalAdvance(QStringLiteral("W…"))),
            static_cast<int>(std::ceil(metrics.lineSpacing()))};
}

void DockWrappedLabel::changeEvent(QEvent *event) {
    // A new font changes the wrapping and line spacing, so the height is asked for again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    // shownColor looks up the theme colour from this widget, so a palette change repaints.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void DockWrappedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Scales the whole text; it is a Q_PROPERTY, so it can be animated.
    painter.setOpacity(m_opacity);
    painter.setPen(shownColor());
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    qreal y = 0;
    for (const QString &line : shownLines(width())) {
        const QRectF box(0, y, width(), metrics.lineSpacing());
        // Only the horizontal part of the alignment is used. Each line is vertically centred in a
        // box one line-spacing tall, and the boxes stack from the top.
        painter.drawText(box, static_cast<int>((m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), line);
        y += metrics.lineSpacing();
    }
}

} // namespace halvane

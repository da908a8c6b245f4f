/*
 * Breaks plain text into display lines at a width with QTextLayout and keeps each result in a
 * static QCache keyed by text, font, width and line limit. layout() looks in the cache first and
 * calls shape() only on a miss; paint() draws the stored lines one lineHeight apart.
 */
#include "ui/in_dive/wrapped_text.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace halvane {

namespace {

// Layouts asked for again and again (every row's height, at every pass of a big checklist's layout) are shaped once.
// Rows ask from the GUI thread only.
constexpr int wrappedTextsKept = 8192;

struct WrappedTextKey {
    QString text;
    QFont font;
    qreal width;
    int maxLines;
    bool operator==(const WrappedTextKey &) const = default;
};

size_t qHash(const WrappedTextKey &key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.font, key.width, key.maxLines);
}

} // namespace

WrappedText WrappedText::layout(const QString &text, const QFont &font, qreal width, int maxLines) {
    static QCache<WrappedTextKey, WrappedText> kept(wrappedTextsKept);
    const WrappedTextKey key{text, font, width, maxLines};
    // A hit hands back a copy. On a miss the result is returned as is, and a heap copy goes to the
    // cache, which then owns it.
    if (const WrappedText *known = kept.object(key))
        return *known;
    WrappedText result = shape(text, font, width, maxLines);
    kept.insert(key, new WrappedText(result));
    return result;
}

WrappedText WrappedText::shape(const QString &text, const QFont &font, qreal width, int maxLines) {
    WrappedText result;
    const QFontMetricsF metrics(font);
    result.lineHeight = metrics.height();
    QString plain = text;
    // Newlines become line separators, so QTextLayout breaks there within one paragraph.
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(plain, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A width of zero or less is raised to 1, so every created line still gets some width.
        line.setLineWidth(std::max<qreal>(width, 1));
        if (maxLines > 0 && result.lines.size() == maxLines - 1) {
            // The last allowed line takes the rest of the text, elided.
            const QString rest = plain.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            result.lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        result.lines << plain.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // If the layout produced no line, one empty line is kept, so height() is still one lineHeight.
    if (result.lines.isEmpty())
        result.lines << QString();
    return result;
}

void WrappedText::paint(QPainter &painter, const QPointF &topLeft, qreal width, const QColor &color, bool strikeOut,
                        const QColor &strikeColor) const {
    const QFontMetricsF metrics(painter.font());
    qreal y = topLeft.y();
    for (const QString &line : lines) {
        painter.setPen(color);
        painter.drawText(QRectF(topLeft.x(), y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        // The strike line runs the length of the line's advance in the painter's current font,
        // capped at width.
        if (strikeOut && !line.isEmpty()) {
            const qreal middle = y + lineHeight / 2;
            painter.setPen(QPen(strikeColor, 1));
            painter.drawLine(QPointF(topLeft.x(), middle),
                             QPointF(topLeft.x() + std::min(width, metrics.horizontalAdvance(line)), middle));
        }
        y += lineHeight;
    }
}

} // namespace halvane

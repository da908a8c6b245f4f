#pragma once

#include <QFont>
#include <QStringList>

class QPainter;
class QRectF;
class QColor;

namespace halvane {

// Plain text broken into lines at a width, at most `maxLines` (0: no limit), the last one elided when the text goes
// on. The rows of the checklist paint their titles with it.
struct WrappedText {
    QStringList lines;
    qreal lineHeight = 0;

    static WrappedText layout(const QString &text, const QFont &font, qreal width, int maxLines);
    qreal height() const { return lines.size() * lineHeight; }
    // Draws the lines from `topLeft`; a struck-through text gets a line through each in `strikeColor`.
    void paint(QPainter &painter, const QPointF &topLeft, qreal width, const QColor &color, bool strikeOut,
               const QColor &strikeColor) const;

private:
    static WrappedText shape(const QString &text, const QFont &font, qreal width, int maxLines);
};

} // namespace halvane

#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QFontMetricsF;
class QPainter;
class QRegion;
class QTextLayout;

namespace halvane {

// One line of plain text in a rectangle, drawn with the very pixels of QPainter::drawText(rect, alignment, text), but
// shaped only when its text or font changes, not at every drawing; only the glyphs that reach the area being
// repainted are drawn. For a text that ticks (a time, a count) where a repaint covers a character or two.
class TextLine {
public:
    TextLine();
    ~TextLine();
    TextLine(const TextLine &) = delete;
    TextLine &operator=(const TextLine &) = delete;

    // `alignment`: its horizontal and vertical parts, as drawText reads them for a left-to-right line. `visible`:
    // where the painter draws at all (the area being repainted, in the device's coordinates); glyphs wholly outside
    // it are left out.
    void draw(QPainter &p, const QRectF &rect, Qt::Alignment alignment, const QString &text, const QRegion &visible);

    // Where the characters that differ between two texts of the same length in a fixed-width font lie, from the
    // line's start (left, right): their ink in either text. None when the lengths differ, where a changed character
    // moves the others. Character advances only: nothing is shaped.
    static std::optional<std::pair<qreal, qreal>> changedInk(const QFontMetricsF &metrics, const QString &from,
                                                             const QString &to);

private:
    void layOut(const QString &text, const QFont &font, Qt::LayoutDirection direction);
    bool drawPart(QPainter &p, const QPointF &origin, const QRegion &visible) const;

    std::unique_ptr<QTextLayout> m_layout;
    // The line's glyph runs, and each glyph's ink from the line's origin.
    std::vector<QGlyphRun> m_runs;
    std::vector<std::vector<QRectF>> m_ink;
    QString m_text;
    QFont m_font;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    qreal m_height = 0;
    qreal m_width = 0;
    qreal m_advance = 0;
};

} // namespace halvane

#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPaintDevice;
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

// Where the characters that differ between two texts of the same length in a fixed-width font lie: each character's
// advance and ink measured once for the font, nothing shaped. A time that ticks repaints only those.
class CharacterCells {
public:
    // Measured for `device` (its resolution); a new font or resolution forgets the cells measured.
    void setFont(const QFont &font, const QPaintDevice *device);
    // From the line's start (left, right): the ink of the characters that differ, in either text. None when the
    // lengths differ, where a changed character moves the others.
    std::optional<std::pair<qreal, qreal>> changedInk(const QString &from, const QString &to);
    // The text's advance, character by character.
    qreal advance(const QString &text);

private:
    struct Cell {
        qreal advance = 0;
        QRectF ink;
    };
    Cell cell(QChar c);

    QFont m_font;
    const QPaintDevice *m_device = nullptr;
    int m_dpi = 0; // a window moved to another screen measures anew
    std::optional<QFontMetricsF> m_metrics;
    QHash<char16_t, Cell> m_cells;
};

} // namespace halvane

#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPaintDevice;
class QPainter;
class QRegion;
class QTextLayout;

namespace halvane {

// How far past its ink a glyph's antialiased pixels may reach: TextLine draws again every glyph within this of the
// area being repainted, and a changed glyph repaints this much either side of its ink.
inline constexpr int glyphReach = 1;

// What a change of the glyphs inked from `left` to `right` repaints of `box`: that ink and the reach either side, the
// box's whole height.
QRect glyphChangeArea(qreal left, qreal right, const QRect &box);

// One line of plain text, shaped only when its text or font changes, not at every drawing; only the glyphs that reach
// the area being repainted are drawn. For a text that ticks (a time, a count) where a repaint covers a character or
// two. Laid out either as QPainter::drawText(rect, alignment, text) lays a line out, or as QStaticText does, and drawn
// with the very pixels of each.
class TextLine {
public:
    // drawText leaves a line's leading out; a static text includes it, above the ascent.
    enum class Leading { excluded, included };
    explicit TextLine(Leading leading = Leading::excluded);
    ~TextLine();
    TextLine(const TextLine &) = delete;
    TextLine &operator=(const TextLine &) = delete;

    // As drawText: `alignment`, its horizontal and vertical parts, as drawText reads them for a left-to-right line.
    // `visible`: where the painter draws at all (the area being repainted, in the device's coordinates); glyphs
    // wholly outside it are left out.
    void draw(QPainter &p, const QRectF &rect, Qt::Alignment alignment, const QString &text, const QRegion &visible);

    // As a static text: laid out in `font` as given, in the direction the text reads, and drawn from its top left.
    void setText(const QString &text, const QFont &font);
    // The text's advance (QFontMetricsF::horizontalAdvance of it), and the size a static text of it has.
    qreal advance() const { return m_advance; }
    QSizeF size() const { return m_bounds; }
    void drawAt(QPainter &p, const QPointF &topLeft, const QRegion &visible) const;
    // From the top left, where the glyphs that differ from those of `before` are inked, in either line; empty when
    // none differ. None when the lines do not pair glyph for glyph, or draw lines along their runs (underline,
    // strike-out), which move with any glyph.
    std::optional<QRectF> changedInk(const TextLine &before) const;
    // Whether the last text was laid out by its font's table of ticking characters, not shaped.
    bool laidOutByTable() const { return m_byTable; }

private:
    void layOut(const QString &text, const QFont &font, Qt::LayoutDirection direction);
    bool drawPart(QPainter &p, const QPointF &origin, const QRegion &visible) const;

    std::unique_ptr<QTextLayout> m_layout; // drawText's line only
    bool m_laidOut = false;
    bool m_byTable = false;
    // The line's glyph runs; each glyph's ink is asked of its font when a repaint needs it (a label holds its line for
    // as long as it shows its text: kept small).
    std::vector<QGlyphRun> m_runs;
    Leading m_leading;
    QString m_text;
    QFont m_font;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    qreal m_height = 0;
    qreal m_width = 0;
    qreal m_advance = 0;
    QSizeF m_bounds;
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

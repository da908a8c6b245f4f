#include "ui/common/text_line.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

namespace halvane {

TextLine::TextLine(Leading leading) : m_leading(leading) {}
TextLine::~TextLine() = default;

void TextLine::draw(QPainter &p, const QRectF &rect, Qt::Alignment alignment, const QString &text,
                    const QRegion &visible) {
    const QFont font(p.font(), p.device());
    if (!m_laidOut || text != m_text || font != m_font || p.layoutDirection() != m_direction)
        layOut(text, font, p.layoutDirection());
    // As drawText places a single line: its bounds by the ink's width, the line itself by its advance, on its ascent
    // and descent; clipped to the rectangle only when the bounds reach past it.
    qreal top = rect.y();
    if (alignment & Qt::AlignBottom)
        top += rect.height() - m_height;
    else if (alignment & Qt::AlignVCenter)
        top += (rect.height() - m_height) / 2;
    qreal boundsLeft = rect.x();
    qreal left = rect.x();
    if (alignment & Qt::AlignRight) {
        boundsLeft += rect.width() - m_width;
        left += rect.width() - m_advance;
    } else if (alignment & Qt::AlignHCenter) {
        boundsLeft += (rect.width() - m_width) / 2;
        left += (rect.width() - m_advance) / 2;
    }
    const bool clip = !rect.contains(QRectF(boundsLeft, top, m_width, m_height));
    if (clip) {
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
    }
    const QPointF origin(left, top);
    if (!drawPart(p, origin, visible)) {
        if (m_layout)
            m_layout->lineAt(0).draw(&p, origin);
        else
            for (const QGlyphRun &run : m_runs)
                p.drawGlyphRun(origin, run);
    }
    if (clip)
        p.restore();
}

namespace {

// A line laid out as TextLine lays one out: its glyph runs and measures.
struct Shaped {
    std::unique_ptr<QTextLayout> layout;
    std::vector<QGlyphRun> runs;
    qreal height = 0;
    qreal width = 0;
    qreal advance = 0;
    QSizeF bounds;
};

Shaped shape(const QString &text, const QFont &font, TextLine::Leading leading, Qt::LayoutDirection direction) {
    Shaped shaped;
    shaped.layout = std::make_unique<QTextLayout>(text, font);
    QTextLayout &layout = *shaped.layout;
    layout.setCacheEnabled(true);
    if (leading == TextLine::Leading::excluded) {
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        option.setTextDirection(direction);
        layout.setTextOption(option);
    }
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLeadingIncluded(leading == TextLine::Leading::included);
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    shaped.bounds = layout.boundingRect().size();
    if (!line.isValid())
        return shaped;
    shaped.height = line.ascent() + line.descent();
    shaped.width = line.naturalTextWidth();
    shaped.advance = line.horizontalAdvance();
    const QList<QGlyphRun> runs = line.glyphRuns();
    shaped.runs.assign(runs.begin(), runs.end());
    return shaped;
}

// Times and counts tick every second in the same few characters. In a font that gives each of them one glyph of its
// own, with the same advance wherever it stands (no kerning, ligature or contextual form among them), a text of them
// is laid out by table: the glyph runs the shaper gives, without shaping. Whether a font does is asked of the shaper
// once: each character alone, then one line holding every sequence of three of them.
class CharacterTable {
public:
    static bool covers(const QString &text) {
        if (text.isEmpty() || text.size() > 64)
            return false;
        return std::all_of(text.begin(), text.end(), [](QChar c) { return indexOf(c) >= 0; });
    }

    // The font's table; null when the font shapes these characters in a way a table cannot tell, or has not yet
    // laid out enough of such texts to be worth measuring (a label shown once shapes its text and is done).
    static const CharacterTable *of(const QFont &font, TextLine::Leading leading) {
        // A font sized in points is sized for its device, which its equality leaves out: those are shaped.
        if (font.pixelSize() <= 0 || font.underline() || font.strikeOut() || font.overline())
            return nullptr;
        struct Entry {
            int asked = 0;
            std::shared_ptr<const CharacterTable> table;
        };
        // Kept to the end of the process: fonts must not be let go after the application that loaded them.
        static auto *tables = new QHash<std::pair<QFont, int>, Entry>;
        Entry &entry = (*tables)[std::pair<QFont, int>(font, static_cast<int>(leading))];
        if (entry.asked < measuredAfter && ++entry.asked == measuredAfter)
            entry.table = measure(font, leading);
        return entry.table.get();
    }

    void layOut(const QString &text, Shaped &shaped) const {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        glyphs.reserve(text.size());
        positions.reserve(text.size());
        qreal x = 0;
        for (const QChar c : text) {
            const Cell &cell = m_cells[static_cast<size_t>(indexOf(c))];
            glyphs.append(cell.glyph);
            positions.append(QPointF(x, m_baseline));
            x += cell.advance;
        }
        QGlyphRun run = m_run;
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        run.setBoundingRect(QRectF(0, m_runTop, x, m_runHeight));
        shaped.runs.assign(1, run);
        shaped.height = m_height;
        shaped.width = x;
        shaped.advance = x;
        shaped.bounds = QSizeF(x, m_boundsHeight);
    }

private:
    static constexpr std::u16string_view characters = u"0123456789:-";
    static constexpr int measuredAfter = 4;
    struct Cell {
        quint32 glyph = 0;
        qreal advance = 0;
    };

    static int indexOf(QChar c) {
        const size_t at = characters.find(c.unicode());
        return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
    }

    // Every sequence of three characters, once each.
    static QString everyTriple() {
        const int k = static_cast<int>(characters.size());
        std::vector<int> a(4, 0);
        QString sequence;
        const std::function<void(int, int)> build = [&](int t, int p) {
            if (t > 3) {
                if (3 % p == 0)
                    for (int j = 1; j <= p; ++j)
                        sequence += QChar(characters[static_cast<size_t>(a[static_cast<size_t>(j)])]);
                return;
            }
            a[static_cast<size_t>(t)] = a[static_cast<size_t>(t - p)];
            build(t + 1, p);
            for (int j = a[static_cast<size_t>(t - p)] + 1; j < k; ++j) {
                a[static_cast<size_t>(t)] = j;
                build(t + 1, t);
            }
        };
        build(1, 1);
        return sequence + sequence.left(2); // the cycle's wrap, written out
    }

    static std::shared_ptr<const CharacterTable> measure(const QFont &font, TextLine::Leading leading) {
        auto table = std::make_shared<CharacterTable>();
        const auto plain = [](const QGlyphRun &run) {
            return !run.underline() && !run.strikeOut() && !run.overline() && run.flags() == QGlyphRun::GlyphRunFlags();
        };
        bool first = true;
        for (size_t i = 0; i < characters.size(); ++i) {
            const Shaped one = shape(QString(QChar(characters[i])), font, leading, Qt::LeftToRight);
            if (one.runs.size() != 1 || !plain(one.runs[0]) || one.runs[0].glyphIndexes().size() != 1)
                return nullptr;
            const QGlyphRun &run = one.runs[0];
            const QPointF at = run.positions().constFirst();
            if (at.x() != 0 || one.width != one.advance || one.bounds.width() != one.advance)
                return nullptr;
            if (first) {
                table->m_run = run;
                table->m_baseline = at.y();
                table->m_height = one.height;
                table->m_boundsHeight = one.bounds.height();
                table->m_runTop = run.boundingRect().top();
                table->m_runHeight = run.boundingRect().height();
                first = false;
            } else if (run.rawFont() != table->m_run.rawFont() || at.y() != table->m_baseline ||
                       one.height != table->m_height || one.bounds.height() != table->m_boundsHeight) {
                return nullptr;
            }
            table->m_cells[i] = {run.glyphIndexes().constFirst(), one.advance};
        }
        // Together, each character keeps its glyph and advance, whatever stands around it.
        const QString triples = everyTriple();
        const Shaped all = shape(triples, font, leading, Qt::LeftToRight);
        Shaped tabled;
        table->layOut(triples, tabled);
        if (all.runs.size() != 1 || !plain(all.runs[0]) || all.runs[0].rawFont() != table->m_run.rawFont() ||
            all.runs[0].glyphIndexes() != tabled.runs[0].glyphIndexes() ||
            all.runs[0].positions() != tabled.runs[0].positions() || all.height != tabled.height ||
            all.width != tabled.width || all.advance != tabled.advance || all.bounds != tabled.bounds)
            return nullptr;
        return table;
    }

    std::array<Cell, characters.size()> m_cells;
    QGlyphRun m_run; // its font and flags
    qreal m_baseline = 0;
    qreal m_height = 0;
    qreal m_boundsHeight = 0;
    qreal m_runTop = 0;
    qreal m_runHeight = 0;
};

} // namespace

void TextLine::layOut(const QString &text, const QFont &font, Qt::LayoutDirection direction) {
    // Alone, these characters read left to right unless the line is told otherwise.
    const bool readsForward = m_leading == Leading::included || direction != Qt::RightToLeft;
    const CharacterTable *table =
        readsForward && CharacterTable::covers(text) ? CharacterTable::of(font, m_leading) : nullptr;
    m_text = text;
    m_font = font;
    m_direction = direction;
    m_laidOut = true;
    m_byTable = table != nullptr;
    Shaped shaped;
    if (table)
        table->layOut(text, shaped);
    else
        shaped = shape(text, font, m_leading, direction);
    m_height = shaped.height;
    m_width = shaped.width;
    m_advance = shaped.advance;
    m_bounds = shaped.bounds;
    m_runs = std::move(shaped.runs);
    // A static line is drawn from its runs alone: the layout, and the shaping it keeps, go.
    m_layout = m_leading == Leading::excluded ? std::move(shaped.layout) : nullptr;
}

void TextLine::setText(const QString &text, const QFont &font) {
    if (!m_laidOut || text != m_text || font != m_font)
        layOut(text, font, Qt::LayoutDirectionAuto);
}

void TextLine::drawAt(QPainter &p, const QPointF &topLeft, const QRegion &visible) const {
    // Run by run, as a static text draws its items (its lines along the runs land where they land).
    if (!drawPart(p, topLeft, visible))
        for (const QGlyphRun &run : m_runs)
            p.drawGlyphRun(topLeft, run);
}

std::optional<QRectF> TextLine::changedInk(const TextLine &before) const {
    if (m_runs.size() != before.m_runs.size())
        return std::nullopt;
    QRectF ink;
    for (size_t r = 0; r < m_runs.size(); ++r) {
        const QGlyphRun &run = m_runs[r];
        const QGlyphRun &old = before.m_runs[r];
        const QRawFont font = run.rawFont();
        if (run.underline() || run.strikeOut() || run.overline() || old.underline() || old.strikeOut() ||
            old.overline() || font != old.rawFont())
            return std::nullopt;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<quint32> oldGlyphs = old.glyphIndexes();
        if (glyphs.size() != oldGlyphs.size())
            return std::nullopt;
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> oldPositions = old.positions();
        for (qsizetype g = 0; g < glyphs.size(); ++g)
            if (glyphs[g] != oldGlyphs[g] || positions[g] != oldPositions[g])
                ink |= font.boundingRect(glyphs[g]).translated(positions[g]) |
                       font.boundingRect(oldGlyphs[g]).translated(oldPositions[g]);
    }
    return ink;
}

bool TextLine::drawPart(QPainter &p, const QPointF &origin, const QRegion &visible) const {
    // A repaint of a character or two: only the glyphs that reach into the repainted area are drawn, from the same
    // glyph runs, at the same places. False when all of them do, or a line drawn along a run (underline, strike-out)
    // would stop short under the glyphs left out.
    const QTransform toDevice = p.transform();
    std::vector<QGlyphRun> parts;
    bool partial = false;
    for (size_t r = 0; r < m_runs.size(); ++r) {
        const QGlyphRun &run = m_runs[r];
        if (run.underline() || run.strikeOut() || run.overline())
            return false;
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QList<quint32> keptGlyphs;
        QList<QPointF> keptPositions;
        for (qsizetype g = 0; g < glyphs.size(); ++g)
            if (visible.intersects(toDevice.mapRect(font.boundingRect(glyphs[g]).translated(positions[g] + origin))
                                       .toAlignedRect()
                                       .adjusted(-glyphReach, -glyphReach, glyphReach, glyphReach))) {
                keptGlyphs.append(glyphs[g]);
                keptPositions.append(positions[g]);
            }
        partial = partial || keptGlyphs.size() != glyphs.size();
        QGlyphRun part = run;
        part.setGlyphIndexes(keptGlyphs);
        part.setPositions(keptPositions);
        parts.push_back(part);
    }
    if (!partial)
        return false;
    for (const QGlyphRun &part : parts)
        if (!part.glyphIndexes().isEmpty())
            p.drawGlyphRun(origin, part);
    return true;
}

QRect glyphChangeArea(qreal left, qreal right, const QRect &box) {
    return QRectF(left - glyphReach, box.top(), right - left + 2 * glyphReach, box.height()).toAlignedRect() & box;
}

void CharacterCells::setFont(const QFont &font, const QPaintDevice *device) {
    const int dpi = device ? device->logicalDpiY() : 0;
    if (m_metrics && font == m_font && device == m_device && dpi == m_dpi)
        return;
    m_font = font;
    m_device = device;
    m_dpi = dpi;
    m_metrics.emplace(font, device);
    m_cells.clear();
}

CharacterCells::Cell CharacterCells::cell(QChar c) {
    if (!m_metrics)
        m_metrics.emplace(m_font, m_device);
    auto it = m_cells.find(c.unicode());
    if (it == m_cells.end())
        it = m_cells.insert(c.unicode(), {m_metrics->horizontalAdvance(c), m_metrics->boundingRect(c)});
    return *it;
}

qreal CharacterCells::advance(const QString &text) {
    qreal x = 0;
    for (const QChar c : text)
        x += cell(c).advance;
    return x;
}

std::optional<std::pair<qreal, qreal>> CharacterCells::changedInk(const QString &from, const QString &to) {
    if (from.size() != to.size())
        return std::nullopt;
    qreal x = 0;
    std::optional<std::pair<qreal, qreal>> ink;
    for (qsizetype i = 0; i < to.size(); ++i) {
        if (from[i] != to[i]) {
            const QRectF before = cell(from[i]).ink;
            const QRectF both = before | cell(to[i]).ink;
            ink = ink ? std::pair(std::min(ink->first, x + both.left()), std::max(ink->second, x + both.right()))
                      : std::pair(x + both.left(), x + both.right());
        }
        x += cell(to[i]).advance;
    }
    return ink ? ink : std::pair<qreal, qreal>(0, 0);
}

} // namespace halvane

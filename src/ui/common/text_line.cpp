#include "ui/common/text_line.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <QTextLayout>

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
    if (!drawPart(p, origin, visible) && m_layout)
        m_layout->lineAt(0).draw(&p, origin);
    if (clip)
        p.restore();
}

void TextLine::layOut(const QString &text, const QFont &font, Qt::LayoutDirection direction) {
    m_text = text;
    m_font = font;
    m_direction = direction;
    m_laidOut = true;
    auto layout = std::make_unique<QTextLayout>(text, font);
    layout->setCacheEnabled(true);
    if (m_leading == Leading::excluded) {
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        option.setTextDirection(direction);
        layout->setTextOption(option);
    }
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLeadingIncluded(m_leading == Leading::included);
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    m_height = line.isValid() ? line.ascent() + line.descent() : 0;
    m_width = line.isValid() ? line.naturalTextWidth() : 0;
    m_advance = line.isValid() ? line.horizontalAdvance() : 0;
    m_bounds = layout->boundingRect().size();
    m_runs.clear();
    // A static line is drawn from its runs alone: the layout, and the shaping it keeps, go.
    m_layout = m_leading == Leading::excluded ? std::move(layout) : nullptr;
    if (!line.isValid())
        return;
    const QList<QGlyphRun> runs = line.glyphRuns();
    m_runs.assign(runs.begin(), runs.end());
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
                                       .adjusted(-1, -1, 1, 1))) {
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

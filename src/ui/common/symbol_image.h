#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

namespace halvane {

// System symbols by their names ("water.waves", "lock.fill") drawn from the Material Icons font. A name without a
// glyph draws a neutral placeholder and is logged once.
class SymbolImage {
public:
    // The font's code point for a symbol name, if the name is known.
    static std::optional<char16_t> codePoint(const QString &name);
    static QFont font(qreal pixelSize);
    static bool fontAvailable();

    static void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color);
    // A square pixmap of `pixelSize` device-independent pixels.
    static QPixmap pixmap(const QString &name, int pixelSize, const QColor &color, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString &name, const QColor &color, int pixelSize = 32);

    // The drawn glyphs kept for the next paint: at most this many, of at most this many bytes together.
    static constexpr size_t glyphCacheEntries = 128;
    static constexpr qint64 glyphCacheBytes = 512 * 1024;
    static qint64 glyphCacheBytesHeld();
    // Lets go of every kept glyph (the memory release does, once windows went out of sight or a dive ended).
    static void dropCachedGlyphs();
};

} // namespace halvane

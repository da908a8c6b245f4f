/*
 * Tests the icon-font symbol renderer: known names map to code points and draw visible glyphs,
 * unknown names draw a placeholder and warn once, and the glyph cache stays inside its byte bound.
 * inkedPixels counts pixels with any alpha as the measure of what was drawn.
 */
#include "ui/common/symbol_image.h"

#include "support/log_capture.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace halvane;

namespace {
int inkedPixels(const QPixmap &pixmap) {
    // Converted so qAlpha reads a real alpha channel whatever format the pixmap had.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}
} // namespace

TEST(SymbolImage, KnownNamesDrawTheirGlyphFromTheIconFont) {
    ASSERT_TRUE(SymbolImage::fontAvailable());
    for (const char *name : {"water.waves", "lock", "exclamationmark.triangle.fill", "envelope.fill",
                             "checkmark.circle.fill", "figure.pool.swim"}) {
        ASSERT_TRUE(SymbolImage::codePoint(QLatin1String(name))) << name;
        // More than 20 inked pixels in a 32-pixel square means a glyph was drawn, not a stray dot.
        EXPECT_GT(inkedPixels(SymbolImage::pixmap(QLatin1String(name), 32, Qt::white)), 20) << name;
    }
    // Different symbols are different pictures.
    EXPECT_NE(SymbolImage::pixmap(QStringLiteral("lock"), 32, Qt::white).toImage(),
              SymbolImage::pixmap(QStringLiteral("water.waves"), 32, Qt::white).toImage());
}

TEST(SymbolImage, UnknownNameDrawsAPlaceholderAndLogsOnce) {
    test::LogCapture log;
    EXPECT_FALSE(SymbolImage::codePoint(QStringLiteral("no.such.symbol")));
    const QPixmap first = SymbolImage::pixmap(QStringLiteral("no.such.symbol"), 32, Qt::white);
    // Asked again at another size, the warning is not repeated: the log holds exactly one line.
    SymbolImage::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::white);
    EXPECT_GT(inkedPixels(first), 0);
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("⚠️ Unknown symbol \"no.such.symbol\": drawing a placeholder")});
}

// A symbol whose colour moves with an animation draws a new glyph each frame: what is kept stays within the cache's
// bounds however long it runs, and the glyphs still come out right.
TEST(SymbolImage, AnAnimatedColourKeepsTheGlyphCacheWithinItsBounds) {
    ASSERT_TRUE(SymbolImage::fontAvailable());
    const QImage reference = SymbolImage::pixmap(QStringLiteral("water.waves"), 48, Qt::white).toImage();
    qint64 most = 0;
    for (int frame = 0; frame < 1000; ++frame) {
        // Alpha cycles through 254 values, from 1 to 254, so each frame in a cycle asks for a
        // glyph in a colour not yet drawn.
        SymbolImage::pixmap(QStringLiteral("water.waves"), 48, QColor(255, 255, 255, 1 + frame % 254));
        most = std::max(most, SymbolImage::glyphCacheBytesHeld());
    }
    // The peak must stay within the bound yet pass half of it, so the cache both keeps glyphs and
    // evicts them.
    EXPECT_LE(most, SymbolImage::glyphCacheBytes);
    EXPECT_GT(most, SymbolImage::glyphCacheBytes / 2); // it does keep glyphs
    // After the churn, a white glyph still equals the one drawn before it.
    EXPECT_EQ(SymbolImage::pixmap(QStringLiteral("water.waves"), 48, Qt::white).toImage(), reference);
}

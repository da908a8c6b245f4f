/*
 * Draws named symbols with the Material Icons font. A fixed table maps each name to a code point,
 * and family() loads the font once. paint() renders the glyph into a cached pixmap at the device's
 * pixel size, then scales that pixmap into the target square. An unknown name, which is logged
 * only once, and a missing font both fall back to a dashed rounded square. The glyph cache is
 * process-wide, keyed by code point, pixel size and colour, and emptied whole when it reaches its
 * entry or byte limit. pixmap() and icon() are built on paint().
 */
#include "ui/common/symbol_image.h"

#include "platform/log.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <cmath>
#include <unordered_map>

namespace halvane {

namespace {

// This file is tried first. If it cannot be loaded, family() looks for an installed family named
// "Material Icons".
const QString fontPath =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

// The table is built on first use and shared afterwards. Lookups match the exact, case-sensitive
// name. Several names map to the same code point, so different names can draw the same glyph.
const QHash<QString, char16_t> &table() {
    // Symbol name to Material Icons code point (the Material name after each entry).
    static const QHash<QString, char16_t> symbols{
        {"anchor", 0xf1cd},                                  // anchor
        {"anchor.circle.fill", 0xf1cd},                      // anchor
        {"app.badge", 0xe5c3},                               // apps
        {"app.badge.checkmark", 0xef40},                     // app_registration
        {"app.badge.fill", 0xe5c3},                          // apps
        {"app", 0xe5c3},                                     // apps
        {"archivebox", 0xe149},                              // archive
        {"archivebox.fill", 0xe149},                         // archive
        {"arrow.clockwise", 0xe5d5},                         // refresh
        {"arrow.down", 0xe5db},                              // arrow_downward
        {"arrow.down.to.line", 0xe258},                      // vertical_align_bottom
        {"arrow.left", 0xe5c4},                              // arrow_back
        {"arrow.right", 0xe5c8},                             // arrow_forward
        {"arrow.right.doc.on.clipboard", 0xea8e},            // content_paste_go
        {"arrow.triangle.2.circlepath", 0xe627},             // sync
        {"arrow.up.circle.fill", 0xf182},                    // arrow_circle_up
        {"arrow.up.to.line", 0xe25a},                        // vertical_align_top
        {"bell.fill", 0xe7f4},                               // notifications
        {"bolt.fill", 0xea0b},                               // bolt
        {"bookmark.fill", 0xe866},                           // bookmark
        {"brain", 0xea4a},                                   // psychology
        {"brain.head.profile", 0xea4a},                      // psychology
        {"bubble.left.and.bubble.right", 0xe0bf},            // forum
        {"bubble.left.and.bubble.right.fill", 0xe0bf},       // forum
        {"calendar", 0xe935},                                // calendar_today
        {"cart.fill", 0xe8cc},                               // shopping_cart
        {"chart.bar.fill", 0xe26b},                          // bar_chart
        {"checklist", 0xe6b1},                               // checklist
        {"checkmark", 0xe5ca},                               // check
        {"checkmark.circle", 0xe92d},                        // check_circle_outline
        {"checkmark.circle.fill", 0xe86c},                   // check_circle
        {"checkmark.seal.fill", 0xef76},                     // verified
        {"checkmark.shield", 0xe8e8},                        // verified_user
        {"checkmark.square.fill", 0xe834},                   // check_box
        {"chevron.down", 0xe5cf},                            // expand_more
        {"chevron.left", 0xe5cb},                            // chevron_left
        {"chevron.left.forwardslash.chevron.right", 0xe86f}, // code
        {"chevron.right", 0xe5cc},                           // chevron_right
        {"chevron.up", 0xe5ce},                              // expand_less
        {"chevron.up.chevron.down", 0xe5d7},                 // unfold_more
        {"circle", 0xe836},                                  // radio_button_unchecked
        {"circle.dotted", 0xe836},                           // radio_button_unchecked
        {"circle.fill", 0xef4a},                             // circle
        {"clock", 0xe8b5},                                   // schedule
        {"clock.arrow.circlepath", 0xe889},                  // history
        {"clock.badge.checkmark.fill", 0xe858},              // alarm_on
        {"clock.fill", 0xe924},                              // watch_later
        {"command", 0xeae7},                                 // keyboard_command_key
        {"compass", 0xe87a},                                 // explore
        {"crown.fill", 0xe7af},                              // workspace_premium
        {"cup.and.saucer", 0xefef},                          // coffee
        {"cup.and.saucer.fill", 0xefef},                     // coffee
        {"desktopcomputer", 0xe30c},                         // desktop_windows
        {"doc.on.doc", 0xe14d},                              // content_copy
        {"doc.text", 0xe873},                                // description
        {"drop.fill", 0xe798},                               // water_drop
        {"ellipsis", 0xe5d3},                                // more_horiz
        {"envelope", 0xe158},                                // mail
        {"envelope.fill", 0xe158},                           // mail
        {"exclamationmark.triangle.fill", 0xe002},           // warning
        {"eye", 0xe8f4},                                     // visibility
        {"eye.slash", 0xe8f5},                               // visibility_off
        {"figure.pool.swim", 0xeb48},                        // pool
        {"figure.water.fitness", 0xeb48},                    // pool
        {"flame.circle.fill", 0xef55},                       // local_fire_department
        {"flame.fill", 0xef55},                              // local_fire_department
        {"folder", 0xe2c7},                                  // folder
        {"folder.badge.plus", 0xe2cc},                       // create_new_folder
        {"gamecontroller.fill", 0xea28},                     // sports_esports
        {"gauge.with.dots.needle.bottom.50percent", 0xe9e4}, // speed
        {"gear", 0xe8b8},                                    // settings
        {"gearshape.fill", 0xe8b8},                          // settings
        {"globe", 0xe894},                                   // language
        {"hand.raised", 0xe764},                             // back_hand
        {"hand.raised.circle.fill", 0xe764},                 // back_hand
        {"hand.raised.fill", 0xe764},                        // back_hand
        {"hourglass", 0xe88b},                               // hourglass_empty
        {"house.fill", 0xe88a},                              // home
        {"info.circle", 0xe88e},                             // info
        {"keyboard", 0xe312},                                // keyboard
        {"leaf.fill", 0xea35},                               // eco
        {"lightbulb.fill", 0xe0f0},                          // lightbulb
        {"link", 0xe157},                                    // link
        {"list.bullet", 0xe241},                             // format_list_bulleted
        {"lock", 0xe897},                                    // lock
        {"lock.fill", 0xe897},                               // lock
        {"magnifyingglass", 0xe8b6},                         // search
        {"minus.circle.fill", 0xe15c},                       // remove_circle
        {"moon.fill", 0xe51c},                               // dark_mode
        {"mountain.2.fill", 0xe564},                         // terrain
        {"music.note", 0xe405},                              // music_note
        {"newspaper.fill", 0xeb81},                          // newspaper
        {"note.text", 0xe26c},                               // notes
        {"paintbrush", 0xe3ae},                              // brush
        {"pause.fill", 0xe034},                              // pause
        {"pencil", 0xe3c9},                                  // edit
        {"person.circle", 0xe853},                           // account_circle
        {"person.fill", 0xe7fd},                             // person
        {"play.circle", 0xe039},                             // play_circle_outline
        {"play.fill", 0xe037},                               // play_arrow
        {"play.rectangle.fill", 0xf06a},                     // smart_display
        {"plus", 0xe145},                                    // add
        {"plus.circle", 0xe148},                             // add_circle_outline
        {"plus.circle.fill", 0xe147},                        // add_circle
        {"power", 0xe8ac},                                   // power_settings_new
        {"questionmark.circle", 0xe8fd},                     // help_outline
        {"rectangle.portrait.and.arrow.right", 0xe9ba},      // logout
        {"slider.horizontal.3", 0xe429},                     // tune
        {"sparkles", 0xe65f},                                // auto_awesome
        {"speaker.slash", 0xe04f},                           // volume_off
        {"speaker.wave.1", 0xe04e},                          // volume_mute
        {"speaker.wave.2", 0xe04d},                          // volume_down
        {"speaker.wave.2.fill", 0xe04d},                     // volume_down
        {"speaker.wave.3", 0xe050},                          // volume_up
        {"speaker.wave.3.fill", 0xe050},                     // volume_up
        {"square", 0xe835},                                  // check_box_outline_blank
        {"square.and.arrow.down", 0xf090},                   // download
        {"square.and.arrow.up", 0xe6b8},                     // ios_share
        {"square.on.square", 0xe3e0},                        // filter_none
        {"square.stack", 0xe53b},                            // layers
        {"star.circle.fill", 0xe8d0},                        // stars
        {"star.fill", 0xe838},                               // star
        {"stop.fill", 0xe047},                               // stop
        {"sun.max.fill", 0xe518},                            // light_mode
        {"target", 0xe1b3},                                  // gps_fixed
        {"timer", 0xe425},                                   // timer
        {"trash", 0xe872},                                   // delete
        {"tray.full", 0xe156},                               // inbox
        {"water.waves", 0xe176},                             // waves
        {"water.waves.and.arrow.down", 0xf084},              // water
        {"waveform", 0xe1b8},                                // graphic_eq
        {"xmark", 0xe5cd},                                   // close
        {"xmark.circle.fill", 0xe5c9},                       // cancel
        {"xmark.shield", 0xf012},                            // gpp_bad
        {"1.circle.fill", 0xe400},                           // looks_one
        {"2.circle.fill", 0xe401},                           // looks_two
        {"3.circle.fill", 0xe3fb},                           // looks_3
    };
    return symbols;
}

QString family() {
    // The lambda runs once, when the function-local static is first initialised. Its result is
    // kept for the life of the process, and that includes an empty result, so a font installed
    // later is not picked up.
    static const QString name = [] {
        const int id = QFontDatabase::addApplicationFont(fontPath);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // addApplicationFont returns -1 when it fails, and applicationFontFamilies then gives an
        // empty list, so the installed-family check runs next.
        if (!families.isEmpty())
            return families.constFirst();
        if (QFontDatabase::hasFamily(QStringLiteral("Material Icons")))
            return QStringLiteral("Material Icons");
        Log::line(QStringLiteral("⚠️ Material Icons font not found; symbols are drawn as placeholders"));
        // An empty family is the signal that fontAvailable() and paint() read as "no font".
        return QString();
    }();
    return name;
}

// Each unknown name is logged only the first time it is asked for. The set keeps every distinct
// unknown name for the rest of the run.
void logUnknownOnce(const QString &name) {
    static QSet<QString> logged;
    if (logged.contains(name))
        return;
    logged.insert(name);
    Log::line(QStringLiteral("⚠️ Unknown symbol \"%1\": drawing a placeholder").arg(name));
}

void paintPlaceholder(QPainter &painter, const QRectF &rect, const QColor &color) {
    // The box is 70% of the shorter side, centred in the rect. For a 20×30 rect the side is 14,
    // the dashed pen is max(1, 14/12) ≈ 1.17 wide and the corner radius is 2.8.
    const qreal side = std::min(rect.width(), rect.height()) * 0.7;
    QRectF box(0, 0, side, side);
    box.moveCenter(rect.center());
    QColor faded = color;
    // The outline uses half of the given colour's alpha.
    faded.setAlphaF(color.alphaF() * 0.5);
    QPen pen(faded, std::max<qreal>(1.0, side / 12.0), Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, side / 5.0, side / 5.0);
}

} // namespace

// The result is nullopt for any name that is not in the table; paint() treats that as an unknown
// symbol.
std::optional<char16_t> SymbolImage::codePoint(const QString &name) {
    const auto it = table().constFind(name);
    if (it == table().cend())
        return std::nullopt;
    return *it;
}

bool SymbolImage::fontAvailable() {
    return !family().isEmpty();
}

QFont SymbolImage::font(qreal pixelSize) {
    QFont f(family());
    // The pixel size is rounded and never below 1: 0.4 becomes 1 and 15.6 becomes 16.
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    f.setStyleStrategy(QFont::NoFontMerging); // a missing glyph must not come from another font
    return f;
}

namespace {

// Glyphs drawn once per name, pixel size and colour: painting a screen redraws the same few symbols many times. An
// animated colour makes a new one each frame, so the cache holds at most a screenful and starts afresh beyond it.
struct GlyphCache {
    // A glyph differs from another by its code point, square size in device pixels and exact
    // colour. The default equality compares all three fields.
    struct Key {
        char16_t glyph;
        int pixels;
        QRgb color;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        // The hash combines all three fields, so each field that equality compares also feeds the
        // hash.
        size_t operator()(const Key &k) const { return qHashMulti(0, k.glyph, k.pixels, k.color); }
    };

    void clear() {
        glyphs.clear();
        bytes = 0;
    }

    std::unordered_map<Key, QPixmap, KeyHash> glyphs;
    // This is a running estimate of the cache's memory, at 4 bytes per pixel for each cached
    // glyph, reset along with the map.
    qint64 bytes = 0;
};

GlyphCache &glyphCache() {
    static GlyphCache cache;
    return cache;
}

QPixmap cachedGlyph(char16_t glyph, int pixels, const QColor &color) {
    GlyphCache &cache = glyphCache();
    // rgba() includes the alpha, so the same colour at another opacity makes a separate entry.
    const GlyphCache::Key key{glyph, pixels, color.rgba()};
    if (const auto it = cache.glyphs.find(key); it != cache.glyphs.end())
        return it->second;
    // For example, a 32-pixel glyph counts as 32 × 32 × 4 = 4096 bytes.
    const qint64 size = qint64(pixels) * pixels * 4;
    // When either the entry count or the bytes would pass the SymbolImage limit, the whole cache
    // is dropped rather than one entry. The new glyph then starts the fresh cache.
    if (cache.glyphs.size() >= SymbolImage::glyphCacheEntries || cache.bytes + size > SymbolImage::glyphCacheBytes)
        cache.clear();
    QPixmap image(pixels, pixels);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(SymbolImage::font(pixels));
    p.setPen(color);
    // The glyph is centred in a square whose side is the pixel size. NoFontMerging from font()
    // keeps any other font from filling in for it.
    p.drawText(QRectF(0, 0, pixels, pixels), Qt::AlignCenter, QString(QChar(glyph)));
    p.end();
    // A glyph larger than the whole cache is drawn each time.
    if (size <= SymbolImage::glyphCacheBytes) {
        cache.glyphs.emplace(key, image);
        cache.bytes += size;
    }
    return image;
}

} // namespace

// This reports the running estimate kept by cachedGlyph, not memory measured from the pixmaps.
qint64 SymbolImage::glyphCacheBytesHeld() {
    return glyphCache().bytes;
}

// Every cached glyph is dropped, and each one is drawn again the next time it is painted.
void SymbolImage::dropCachedGlyphs() {
    glyphCache().clear();
}

void SymbolImage::paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color) {
    const std::optional<char16_t> glyph = codePoint(name);
    // The unknown name is logged even when the font is missing too, so a bad name is reported
    // whatever fonts are installed.
    if (!glyph)
        logUnknownOnce(name);
    // The placeholder is drawn between save and restore, so its pen, brush and antialiasing do not
    // leak into the caller's painter.
    if (!glyph || !fontAvailable()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        paintPlaceholder(painter, rect, color);
        painter.restore();
        return;
    }
    const qreal side = std::min(rect.width(), rect.height());
    // An empty or inverted rect draws nothing; the placeholder path above still runs for such a
    // rect.
    if (side <= 0)
        return;
    // Drawn at the device's pixel size (scaled painters included), so the cached glyph stays sharp.
    const QTransform &t = painter.deviceTransform();
    // The square root of the determinant's magnitude is the mean scale of the two axes, and a
    // rotation leaves it unchanged. For example, a transform that scales by 2 has determinant 4
    // and scale 2, so a 16-point side is drawn at 32 pixels.
    const qreal scale = std::sqrt(std::abs(t.determinant()));
    // A singular transform gives scale 0 and falls back to 1, so the glyph is drawn at its logical
    // size.
    const int pixels = std::max(1, qRound(side * (scale > 0 ? scale : 1.0)));
    const QPixmap image = cachedGlyph(*glyph, pixels, color);
    // The glyph fills a square on the shorter side, centred in rect, so a wider rect leaves space
    // on both sides.
    QRectF target(0, 0, side, side);
    target.moveCenter(rect.center());
    // Smooth scaling is forced on only for this draw, then set back to the caller's own setting.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, image, QRectF(image.rect()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

QPixmap SymbolImage::pixmap(const QString &name, int pixelSize, const QColor &color, qreal devicePixelRatio) {
    // The pixmap holds pixelSize × ratio device pixels. Its ratio is set before painting, while
    // paint() works in the pixelSize logical square.
    QPixmap image(QSize(pixelSize, pixelSize) * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    // The fill starts the pixmap transparent, so only the glyph or the placeholder shows.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, pixelSize, pixelSize), name, color);
    return image;
}

QIcon SymbolImage::icon(const QString &name, const QColor &color, int pixelSize) {
    // The ratio is always 2.0, so a 16-pixel icon holds a 32×32 pixmap. The colour comes before
    // pixelSize here, unlike in pixmap().
    return QIcon(pixmap(name, pixelSize, color, 2.0));
}

} // namespace halvane

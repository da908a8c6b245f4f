/*
 * Holds the application's look: palettes for light and dark, text styles scaled to the desktop
 * font, named colours for each appearance, contrast arithmetic, and the painted shapes and
 * materials of panels. installApplicationLook sets the starting appearance, style, text scale and
 * icon, and should run before fonts are asked for, since systemFont multiplies by the text scale
 * it records. The current appearance is file-level state; setApplicationAppearance replaces the
 * application palette, and each widget's AppearanceFollower reacts to the resulting palette change
 * by asking for its colour again. Text colours set through setTextColor keep one follower per
 * widget, keyed so that a repeated call with the same colour reuses it.
 */
#include "ui/common/theme.h"

#include "platform/linux/desktop_appearance.h"
#include "ui/common/file_icon_engine.h"
#include "ui/common/symbol_image.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace halvane::theme {

QColor deepWater() {
    return QColor(0x0B, 0x1E, 0x3A);
}
QColor surfaceWater() {
    return QColor(0x2E, 0x86, 0xC1);
}
QColor accent() {
    return QColor(0x4F, 0xD1, 0xC5);
}
QColor oceanDark() {
    return QColor::fromRgbF(0.04f, 0.09f, 0.15f);
}
QColor oceanMid() {
    return QColor::fromRgbF(0.1f, 0.23f, 0.36f);
}
QColor white(qreal alpha) {
    return QColor::fromRgbF(1, 1, 1, alpha);
}

// Appearance

namespace {

const QColor lightText(0, 0, 0);
const QColor darkText(255, 255, 255);

// Active and Inactive get identical colours; only Disabled differs, dimming text and the highlight
// to alpha 0.3. Text roles use black or white at alpha 0.88, the same as
// opacity(Hierarchy::primary).
QPalette makePalette(Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    const QColor window = dark ? QColor(30, 33, 38) : QColor(238, 240, 243);
    const QColor base = dark ? QColor(22, 24, 28) : QColor(255, 255, 255);
    const QColor text = dark ? darkText : lightText;
    const QColor button = dark ? QColor(58, 62, 70) : QColor(252, 252, 253);
    const QColor highlight = color(SystemColor::cyan, appearance);
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor shownText = disabled ? withAlpha(text, 0.3) : withAlpha(text, 0.88);
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, shownText);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, dark ? QColor(36, 39, 45) : QColor(245, 246, 248));
        p.setColor(group, QPalette::Text, shownText);
        p.setColor(group, QPalette::PlaceholderText, withAlpha(text, opacity(Hierarchy::tertiary)));
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, shownText);
        p.setColor(group, QPalette::BrightText, color(SystemColor::red, appearance));
        p.setColor(group, QPalette::Highlight, disabled ? withAlpha(highlight, 0.3) : highlight);
        p.setColor(group, QPalette::HighlightedText, dark ? QColor(10, 20, 30) : QColor(255, 255, 255));
        p.setColor(group, QPalette::Link, color(SystemColor::blue, appearance));
        p.setColor(group, QPalette::LinkVisited, color(SystemColor::purple, appearance));
        p.setColor(group, QPalette::ToolTipBase, dark ? QColor(50, 54, 62) : QColor(255, 255, 245));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Light, dark ? QColor(80, 85, 95) : QColor(255, 255, 255));
        p.setColor(group, QPalette::Midlight, dark ? QColor(66, 70, 80) : QColor(228, 230, 234));
        p.setColor(group, QPalette::Mid, dark ? QColor(50, 54, 62) : QColor(200, 203, 208));
        p.setColor(group, QPalette::Dark, dark ? QColor(16, 18, 22) : QColor(160, 163, 170));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
    }
    return p;
}

} // namespace

QPalette palette(Appearance appearance) {
    return makePalette(appearance);
}

// Dark when the window colour's lightness is below 128 of 255; the palettes made here, with window
// greys near 30 and 240, read back as the appearance they were made for. A null widget reads the
// application palette.
Appearance appearanceOf(const QWidget *widget) {
    const QPalette p = widget ? widget->palette() : QGuiApplication::palette();
    return p.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

bool isDark(const QWidget *widget) {
    return appearanceOf(widget) == Appearance::dark;
}

void applyAppearance(QWidget *root, Appearance appearance) {
    if (root)
        root->setPalette(makePalette(appearance));
}

namespace {
// What the desktop's palette said at start: the appearance for a desktop that states no preference.
Appearance g_startAppearance = Appearance::light;
Appearance g_appearance = Appearance::light;
} // namespace

// The new application palette reaches widgets as palette changes, which is what AppearanceFollower
// watches.
void setApplicationAppearance(Appearance appearance) {
    g_appearance = appearance;
    QApplication::setPalette(makePalette(appearance));
}

Appearance applicationAppearance() {
    return g_appearance;
}

namespace {
// Made in installApplicationLook(), until installWindowIcon() hands it to the application.
QIcon *g_waitingWindowIcon = nullptr;

// Lists seven sizes, 16 to 256 pixels, as resource paths handed to FileIconEngine.
QIcon newApplicationIcon() {
    QList<FileIconEngine::File> files;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        files.append({size, QStringLiteral(":/icons/%1x%1/apps/halvane.png").arg(size)});
    return QIcon(new FileIconEngine(std::move(files)));
}
} // namespace

// HALVANE_APPEARANCE set to exactly dark or light overrides the desktop; any other value keeps the
// desktop's. Unless windowIcon is now, the icon stays pending until installWindowIcon is called.
void installApplicationLook(WindowIcon windowIcon) {
    // The desktop's own palette, before the base style replaces it, tells light from dark.
    Appearance appearance =
        QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
    // Recorded even when the environment overrides the appearance; followDesktopAppearance falls
    // back to it when the desktop reports no preference.
    g_startAppearance = appearance;
    const QByteArray wanted = qgetenv("HALVANE_APPEARANCE");
    if (wanted == "dark")
        appearance = Appearance::dark;
    else if (wanted == "light")
        appearance = Appearance::light;
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    setApplicationAppearance(appearance);
    // The desktop's own font, before ours replaces it, sets the text scale.
    followDesktopFont(QGuiApplication::font());
    QApplication::setFont(font(TextStyle::body));
    // Nothing is read yet: the icon reads each size when asked for it.
    g_waitingWindowIcon = new QIcon(newApplicationIcon());
    if (windowIcon == WindowIcon::now)
        installWindowIcon();
}

// The pending icon is handed over once and deleted, so a second call, or one made before
// installApplicationLook, does nothing.
void installWindowIcon() {
    if (!g_waitingWindowIcon)
        return;
    QApplication::setWindowIcon(*g_waitingWindowIcon);
    delete std::exchange(g_waitingWindowIcon, nullptr);
}

// Reads the font families on a worker thread, ahead of the first lookup that needs them; the
// thread deletes itself once finished.
void readFontsAhead() {
    QThread *reader = QThread::create([] {
        QFontDatabase::families();
        SymbolImage::fontAvailable(); // the symbol font is added to the list once
    });
    reader->setObjectName(QStringLiteral("Font list"));
    QObject::connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    // A run that ends before the list is read waits for it rather than leave the thread behind.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, reader, [reader] { reader->wait(); });
    reader->start();
}

// Does nothing while HALVANE_APPEARANCE forces an appearance, so the override stays. Otherwise
// preferDark and preferLight map directly and any other scheme maps to the appearance read at
// start; an unchanged result leaves the palette alone. The signal is connected before start(), so
// any change start() reports is seen.
void followDesktopAppearance(DesktopAppearance &source) {
    const QByteArray wanted = qgetenv("HALVANE_APPEARANCE");
    if (wanted == "dark" || wanted == "light")
        return;
    const auto follow = [](DesktopAppearance::ColorScheme scheme) {
        const Appearance appearance = scheme == DesktopAppearance::ColorScheme::preferDark    ? Appearance::dark
                                      : scheme == DesktopAppearance::ColorScheme::preferLight ? Appearance::light
                                                                                              : g_startAppearance;
        if (appearance != g_appearance)
            setApplicationAppearance(appearance);
    };
    QObject::connect(&source, &DesktopAppearance::colorSchemeChanged, qApp, follow);
    source.start();
}

// Before installWindowIcon, the pending icon; after it, the application's window icon.
QIcon installedApplicationIcon() {
    if (g_waitingWindowIcon)
        return *g_waitingWindowIcon;
    return QGuiApplication::windowIcon();
}

// Builds a fresh engine only when neither a pending nor an installed icon exists.
QIcon applicationIcon() {
    // One engine a run, so one small last size is kept: once made, every window's icon is this icon.
    const QIcon made = installedApplicationIcon();
    return made.isNull() ? newApplicationIcon() : made;
}

// Text styles

namespace {
qreal g_textScale = 1.0;
} // namespace

qreal textScale() {
    return g_textScale;
}

// A point-sized desktop font is converted with the primary screen's logical dpi, or 96 without a
// screen. Example: 10 pt at 96 dpi is 13.33 px, over the body's 13 px gives a scale of about
// 1.026; a 9 pt font gives 12 px and is held at 1.0, so text never shrinks below its design size.
void followDesktopFont(const QFont &desktopFont) {
    qreal pixels = desktopFont.pixelSize();
    if (pixels <= 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        pixels = desktopFont.pointSizeF() * dpi / 72.0;
    }
    g_textScale = std::max(1.0, pixels / pixelSize(TextStyle::body));
}

// Rounded to the nearest pixel: 13 at scale 1.2 is 15.6, so 16.
int scaled(int designPixels) {
    return qRound(designPixels * g_textScale);
}

qreal scaled(qreal designPixels) {
    return designPixels * g_textScale;
}

QSize scaled(const QSize &designSize) {
    return {scaled(designSize.width()), scaled(designSize.height())};
}

// Example: 100×40 at scale 1.5 grows to 150×60; with 120×200 available the width is capped at 120
// and the height stays 60. An invalid available size skips the cap.
QSize scaledWithin(const QSize &designSize, const QSize &available) {
    const QSize grown = scaled(designSize);
    if (!available.isValid())
        return grown;
    // Never smaller than drawn, never larger than the screen allows.
    return {std::max(designSize.width(), std::min(grown.width(), available.width())),
            std::max(designSize.height(), std::min(grown.height(), available.height()))};
}

qreal pixelSize(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle:
        return 26;
    case TextStyle::title:
        return 22;
    case TextStyle::title2:
        return 17;
    case TextStyle::title3:
        return 15;
    case TextStyle::headline:
    case TextStyle::body:
        return 13;
    case TextStyle::callout:
    case TextStyle::subheadline:
        return 12;
    // The smallest styles meet at the smallest size that reads well on a 96 dpi screen.
    case TextStyle::footnote:
    case TextStyle::caption:
    case TextStyle::caption2:
        return minimumTextPixelSize;
    }
    return 13;
}

// Headline shares body's pixel size and differs only by being demi-bold.
QFont font(TextStyle style) {
    return font(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont font(TextStyle style, QFont::Weight weight) {
    return systemFont(pixelSize(style), weight);
}

// The general system font supplies the family and other attributes; only size, weight and, when
// rounded is asked and one is installed, the family are changed. The size is the design pixels
// times the text scale, rounded and at least 1.
QFont systemFont(qreal pixelSize, QFont::Weight weight, bool rounded) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (rounded) {
        // Looked up once a run, in the installed families: asking fontconfig about a family it lacks (hasFamily
        // resolves it as an alias) costs as much as loading a font.
        static const QString roundedFamily = [] {
            const QStringList installed = QFontDatabase::families();
            for (const char *family : {"Nunito", "Varela Round", "Comfortaa"})
                if (installed.contains(QLatin1String(family), Qt::CaseInsensitive))
                    return QString::fromLatin1(family);
            return QString();
        }();
        if (!roundedFamily.isEmpty())
            font.setFamily(roundedFamily);
    }
    font.setPixelSize(std::max(1, qRound(pixelSize * g_textScale)));
    font.setWeight(weight);
    return font;
}

QFont monospaceFont(qreal pixelSize, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(1, qRound(pixelSize * g_textScale)));
    font.setWeight(weight);
    return font;
}

// Colours

QColor color(SystemColor name, Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    switch (name) {
    case SystemColor::red:
        return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case SystemColor::orange:
        return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case SystemColor::yellow:
        return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    case SystemColor::green:
        return dark ? QColor(50, 215, 75) : QColor(40, 205, 65);
    case SystemColor::mint:
        return dark ? QColor(99, 230, 226) : QColor(0, 199, 190);
    case SystemColor::teal:
        return dark ? QColor(64, 200, 224) : QColor(48, 176, 199);
    case SystemColor::cyan:
        return dark ? QColor(100, 210, 255) : QColor(50, 173, 230);
    case SystemColor::blue:
        return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case SystemColor::indigo:
        return dark ? QColor(94, 92, 230) : QColor(88, 86, 214);
    case SystemColor::purple:
        return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    case SystemColor::pink:
        return dark ? QColor(255, 55, 95) : QColor(255, 45, 85);
    case SystemColor::brown:
        return dark ? QColor(172, 142, 104) : QColor(162, 132, 94);
    case SystemColor::gray:
        return dark ? QColor(152, 152, 157) : QColor(142, 142, 147);
    }
    // Reached only for a value the switch does not list: the plain text colour of the appearance.
    return dark ? darkText : lightText;
}

QColor color(SystemColor name, const QWidget *widget) {
    return color(name, appearanceOf(widget));
}

QColor red(const QWidget *widget) {
    return color(SystemColor::red, widget);
}
QColor orange(const QWidget *widget) {
    return color(SystemColor::orange, widget);
}
QColor yellow(const QWidget *widget) {
    return color(SystemColor::yellow, widget);
}
QColor green(const QWidget *widget) {
    return color(SystemColor::green, widget);
}
QColor mint(const QWidget *widget) {
    return color(SystemColor::mint, widget);
}
QColor teal(const QWidget *widget) {
    return color(SystemColor::teal, widget);
}
QColor cyan(const QWidget *widget) {
    return color(SystemColor::cyan, widget);
}
QColor blue(const QWidget *widget) {
    return color(SystemColor::blue, widget);
}
QColor indigo(const QWidget *widget) {
    return color(SystemColor::indigo, widget);
}
QColor purple(const QWidget *widget) {
    return color(SystemColor::purple, widget);
}
QColor pink(const QWidget *widget) {
    return color(SystemColor::pink, widget);
}
QColor brown(const QWidget *widget) {
    return color(SystemColor::brown, widget);
}
QColor gray(const QWidget *widget) {
    return color(SystemColor::gray, widget);
}

QColor cyanColor() {
    return QColor(70, 212, 211);
}

QColor accentText(Appearance appearance) {
    return appearance == Appearance::dark ? cyanColor() : QColor(0, 100, 106);
}

QColor accentText(const QWidget *widget) {
    return accentText(appearanceOf(widget));
}

QColor nightWaterTop() {
    return QColor(12, 25, 41);
}

QColor nightWaterBottom() {
    return QColor(8, 18, 32);
}

// Alphas for black or white text, applied by label(); a value the switch does not list gets full
// opacity.
qreal opacity(Hierarchy level) {
    switch (level) {
    case Hierarchy::primary:
        return 0.88;
    // Secondary text keeps 4.5:1 and tertiary 3:1 against every surface of the kit, light and dark.
    case Hierarchy::secondary:
        return 0.64;
    case Hierarchy::tertiary:
        return 0.52;
    case Hierarchy::quaternary:
        return 0.12;
    }
    return 1.0;
}

QColor label(Hierarchy level, Appearance appearance) {
    return withAlpha(appearance == Appearance::dark ? darkText : lightText, opacity(level));
}

QColor label(Hierarchy level, const QWidget *widget) {
    return label(level, appearanceOf(widget));
}

QColor primary(const QWidget *widget) {
    return label(Hierarchy::primary, widget);
}
QColor secondary(const QWidget *widget) {
    return label(Hierarchy::secondary, widget);
}
QColor tertiary(const QWidget *widget) {
    return label(Hierarchy::tertiary, widget);
}
QColor quaternary(const QWidget *widget) {
    return label(Hierarchy::quaternary, widget);
}

namespace {

// Sets one colour on the three text roles in every colour group. A widget already holding this
// colour, set on itself, in all three roles and all three groups is left untouched, so no palette
// change is sent and no follower reacts.
void paintTextColor(QWidget *widget, const QColor &color) {
    QPalette p = widget->palette();
    const auto roles = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};
    // Screens set it on every tick. Only a colour set on the widget itself counts as already there: one inherited from
    // the parent would follow the parent's next change.
    const auto alreadySet = [&](QPalette::ColorRole role) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            if (!p.isBrushSet(group, role) || p.color(group, role) != color)
                return false;
        return true;
    };
    if (std::all_of(roles.begin(), roles.end(), alreadySet))
        return;
    // setColor without a group writes all three groups at once.
    for (QPalette::ColorRole role : roles)
        p.setColor(role, color);
    widget->setPalette(p);
}

// A child of the widget, so it is destroyed with it. Applies once when made, then again only when
// the widget's resolved appearance flips.
class AppearanceFollower final : public QObject {
public:
    AppearanceFollower(QWidget *widget, std::function<void()> apply)
        : QObject(widget), m_widget(widget), m_apply(std::move(apply)), m_appearance(appearanceOf(widget)) {
        widget->installEventFilter(this);
        m_apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // A widget's palette changes with the application's and its parent's; only a new appearance asks again.
        if (watched == m_widget && event->type() == QEvent::PaletteChange) {
            const Appearance now = appearanceOf(m_widget);
            // std::exchange stores the new appearance and yields the old one, so each flip applies
            // once.
            if (now != std::exchange(m_appearance, now))
                m_apply();
        }
        // Returning false lets the widget handle every event as usual.
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_apply;
    Appearance m_appearance;
};

// The one text colour a widget follows, by a key of its kind and value; a later colour of any kind replaces it.
const char *const textInkProperty = "halvaneTextInk";
const char *const textInkKeyProperty = "halvaneTextInkKey";

// Deleting the follower also removes it as the widget's event filter; both properties are cleared
// so the next followTextColor starts afresh.
void dropTextInk(QWidget *widget) {
    const QVariant held = widget->property(textInkProperty);
    if (!held.isValid())
        return;
    delete held.value<QObject *>();
    widget->setProperty(textInkProperty, QVariant());
    widget->setProperty(textInkKeyProperty, QVariant());
}

// Example: setTextColor(w, Hierarchy::secondary) twice keeps one follower and only repaints; a
// later setTextColor(w, SystemColor::red) has a different key, so the old follower is deleted and
// a new one made.
void followTextColor(QWidget *widget, int key, std::function<QColor(const QWidget *)> ink) {
    if (!widget)
        return;
    // Screens set it again on every refresh: the same colour keeps its follower.
    if (widget->property(textInkKeyProperty) == QVariant(key)) {
        paintTextColor(widget, ink(widget));
        return;
    }
    dropTextInk(widget);
    auto *follower =
        new AppearanceFollower(widget, [widget, ink = std::move(ink)] { paintTextColor(widget, ink(widget)); });
    widget->setProperty(textInkProperty, QVariant::fromValue<QObject *>(follower));
    widget->setProperty(textInkKeyProperty, key);
}

} // namespace

// Each call adds its own follower, living until the widget does; unlike setTextColor, nothing here
// replaces an earlier one.
void followAppearance(QWidget *widget, std::function<void()> apply) {
    if (widget && apply)
        new AppearanceFollower(widget, std::move(apply));
}

// A fixed colour: any follower is dropped first, so a later appearance change does not overwrite
// it.
void setTextColor(QWidget *widget, const QColor &color) {
    if (!widget)
        return;
    dropTextInk(widget);
    paintTextColor(widget, color);
}

void setTextColor(QWidget *widget, Hierarchy level) {
    followTextColor(widget, static_cast<int>(level), [level](const QWidget *w) { return label(level, w); });
}

void setTextColor(QWidget *widget, SystemColor name) {
    // Offset by 100 so a system colour never shares a key with the hierarchy level of the same
    // enum value.
    followTextColor(widget, 100 + static_cast<int>(name), [name](const QWidget *w) { return color(name, w); });
}

void setTextStyle(QWidget *widget, TextStyle style, Hierarchy level) {
    if (!widget)
        return;
    widget->setFont(font(style));
    setTextColor(widget, level);
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return color;
}

QColor mix(const QColor &from, const QColor &to, qreal t) {
    t = std::clamp(t, 0.0, 1.0);
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The WCAG relative luminance: each sRGB channel is linearised, then weighted. Alpha is ignored,
// so callers composite first; white gives 1 and black 0.
qreal relativeLuminance(const QColor &color) {
    auto linear = [](qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor c = color.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Source-over of over on under. Example: white at alpha 0.5 over opaque black gives a = 0.5, b =
// 0.5, out = 1 and each channel 0.5. When both are fully transparent the result is transparent
// black rather than a division by zero.
QColor composite(const QColor &over, const QColor &under) {
    const QColor top = over.toRgb();
    const QColor bottom = under.toRgb();
    const qreal a = top.alphaF();
    const qreal b = bottom.alphaF() * (1 - a);
    const qreal out = a + b;
    if (out <= 0)
        return QColor(0, 0, 0, 0);
    auto channel = [&](qreal x, qreal y) { return static_cast<float>((x * a + y * b) / out); };
    return QColor::fromRgbF(channel(top.redF(), bottom.redF()), channel(top.greenF(), bottom.greenF()),
                            channel(top.blueF(), bottom.blueF()), static_cast<float>(out));
}

// The text is composited onto the background first so its alpha counts. The ratio runs from 1 to
// 21; white on black gives (1 + 0.05) / (0 + 0.05) = 21.
qreal contrastRatio(const QColor &text, const QColor &background) {
    const QColor shown = composite(text, background);
    const qreal a = relativeLuminance(shown);
    const qreal b = relativeLuminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor inkOnLight() {
    return QColor(12, 20, 30);
}

QColor readableTextOn(const QColor &fill) {
    // Button labels are semi-bold: white keeps the platform's look down to 3:1 (the system blue, red); the light
    // fills (cyan, mint, green, yellow) get dark ink, which reads on them at well over 4.5:1.
    const QColor light(255, 255, 255);
    return contrastRatio(light, fill) >= 3.0 ? light : inkOnLight();
}

// Example: opaque red becomes rgba(255, 0, 0, 1.000).
QString css(const QColor &color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

// Shapes

QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius) {
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    // The radius is held to half the shorter side. Example: 20×100 with radius 8 keeps 8, but 8 ×
    // 1.53 ≈ 12.2 exceeds the 10 available, so a circular corner is drawn.
    const qreal shorter = std::min(rect.width(), rect.height());
    radius = std::clamp(radius, 0.0, shorter / 2.0);
    // The smooth corner reaches 1.53 radii along each side; where the sides are too short for it, a circular
    // corner of the same radius keeps the shape.
    constexpr qreal reach = 1.52866483;
    // A zero radius, including a negative one clamped to zero, is a plain rectangle.
    if (radius <= 0.0) {
        path.addRect(rect);
        return path;
    }
    if (radius * reach > shorter / 2.0) {
        path.addRoundedRect(rect, radius, radius);
        return path;
    }
    const qreal l = rect.left();
    const qreal t = rect.top();
    const qreal r = rect.right();
    const qreal b = rect.bottom();
    const qreal k = radius;
    // Drawn clockwise from the start of the top edge; each corner is three cubics with the same
    // coefficients mirrored, meeting the straight sides reach radii from the corner.
    path.moveTo(l + reach * k, t);
    // top right
    path.lineTo(r - reach * k, t);
    path.cubicTo(r - 1.08849323 * k, t, r - 0.86840689 * k, t, r - 0.63149399 * k, t + 0.07491100 * k);
    path.cubicTo(r - 0.37282392 * k, t + 0.16905899 * k, r - 0.16905899 * k, t + 0.37282392 * k, r - 0.07491100 * k,
                 t + 0.63149399 * k);
    path.cubicTo(r, t + 0.86840689 * k, r, t + 1.08849323 * k, r, t + reach * k);
    // bottom right
    path.lineTo(r, b - reach * k);
    path.cubicTo(r, b - 1.08849323 * k, r, b - 0.86840689 * k, r - 0.07491100 * k, b - 0.63149399 * k);
    path.cubicTo(r - 0.16905899 * k, b - 0.37282392 * k, r - 0.37282392 * k, b - 0.16905899 * k, r - 0.63149399 * k,
                 b - 0.07491100 * k);
    path.cubicTo(r - 0.86840689 * k, b, r - 1.08849323 * k, b, r - reach * k, b);
    // bottom left
    path.lineTo(l + reach * k, b);
    path.cubicTo(l + 1.08849323 * k, b, l + 0.86840689 * k, b, l + 0.63149399 * k, b - 0.07491100 * k);
    path.cubicTo(l + 0.37282392 * k, b - 0.16905899 * k, l + 0.16905899 * k, b - 0.37282392 * k, l + 0.07491100 * k,
                 b - 0.63149399 * k);
    path.cubicTo(l, b - 0.86840689 * k, l, b - 1.08849323 * k, l, b - reach * k);
    // top left
    path.lineTo(l, t + reach * k);
    path.cubicTo(l, t + 1.08849323 * k, l, t + 0.86840689 * k, l + 0.07491100 * k, t + 0.63149399 * k);
    path.cubicTo(l + 0.16905899 * k, t + 0.37282392 * k, l + 0.37282392 * k, t + 0.16905899 * k, l + 0.63149399 * k,
                 t + 0.07491100 * k);
    path.cubicTo(l + 0.86840689 * k, t, l + 1.08849323 * k, t, l + reach * k, t);
    path.closeSubpath();
    return path;
}

// A radius of half the shorter side makes the short ends full semicircles; a square becomes a
// circle.
QPainterPath capsule(const QRectF &rect) {
    QPainterPath path;
    const qreal radius = std::min(rect.width(), rect.height()) / 2.0;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Materials

bool isAlwaysDark(Material material) {
    return material == Material::panel || material == Material::inDive;
}

// Panel and in-dive fills ignore the appearance. Translucent fills carry partial alpha for what
// lies beneath to show through.
QColor materialFill(Material material, Appearance appearance, bool translucent) {
    const bool dark = isAlwaysDark(material) || appearance == Appearance::dark;
    switch (material) {
    case Material::inDive:
        return translucent ? QColor(14, 22, 34, 215) : QColor(16, 24, 36, 250);
    case Material::panel:
        return translucent ? QColor(18, 26, 38, 225) : QColor(20, 28, 40, 250);
    case Material::popover:
        if (dark)
            return translucent ? QColor(32, 36, 43, 238) : QColor(32, 36, 43);
        return translucent ? QColor(246, 247, 250, 240) : QColor(246, 247, 250);
    case Material::window:
        return dark ? QColor(30, 33, 38) : QColor(238, 240, 243);
    }
    return dark ? QColor(30, 33, 38) : QColor(238, 240, 243);
}

void paintMaterial(QPainter &painter, const QRectF &rect, Material material, Appearance appearance, qreal radius,
                   bool translucent) {
    const bool dark = isAlwaysDark(material) || appearance == Appearance::dark;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel border stroked along the path stays inside rect.
    const QRectF shape = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = continuousRoundedRect(shape, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(materialFill(material, appearance, translucent));
    painter.drawPath(path);
    if (isAlwaysDark(material)) {
        // A faint sheen from the top keeps dark glass from looking flat.
        QLinearGradient sheen(shape.topLeft(), shape.bottomLeft());
        sheen.setColorAt(0.0, QColor(255, 255, 255, 14));
        sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
        painter.setBrush(sheen);
        painter.drawPath(path);
    }
    painter.setBrush(Qt::NoBrush);
    // The border is faint white on dark materials and faint black on light ones.
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 40), 1.0));
    painter.drawPath(path);
    painter.restore();
}

void paintPanelBackdrop(QPainter &painter, const QRectF &rect, qreal radius, const QColor &glow) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(rect, radius);
    // Clipped to the rounded shape, so filling the whole rect paints only inside the corners.
    painter.setClipPath(shape);
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, QColor::fromRgbF(0.08f, 0.10f, 0.14f));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.12f, 0.14f, 0.20f));
    gradient.setColorAt(1.0, QColor::fromRgbF(0.14f, 0.12f, 0.10f));
    painter.fillRect(rect, gradient);
    // A 300-point disc blurred by 80 points: a radial fade that reaches about 40 % further than the disc.
    const QPointF centre = rect.center() + QPointF(120, -60);
    const qreal reach = 150 + 80;
    QRadialGradient light(centre, reach);
    const QColor solid = withAlpha(glow, 0.08);
    light.setColorAt(0.0, solid);
    // The glow keeps its full 8 % alpha out to 45 % of the 230-point radius, about 104 points,
    // then fades to nothing at the edge.
    light.setColorAt(0.45, solid);
    light.setColorAt(1.0, withAlpha(glow, 0.0));
    painter.fillRect(rect, light);
    painter.restore();
}

} // namespace halvane::theme

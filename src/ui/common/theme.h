#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainterPath>
#include <QPalette>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

// The look of every screen in one place: palettes, text styles, named colours, hierarchical text colours, shapes and
// the window materials. Screens ask here and never carry colour literals or style sheets of their own.
namespace halvane {
class DesktopAppearance;
} // namespace halvane

namespace halvane::theme {

// The ocean palette of the brand.
QColor deepWater();
QColor surfaceWater();
QColor accent();
// The analysing screens' water: the dark background and the lighter card on it.
QColor oceanDark();
QColor oceanMid();

// Light or dark desktop. A widget's appearance follows its palette, so a subtree can be dark on a light desktop
// (the in-dive windows always are).
enum class Appearance { light, dark };

QPalette palette(Appearance appearance);
Appearance appearanceOf(const QWidget *widget = nullptr);
bool isDark(const QWidget *widget = nullptr);
// Gives `root` and its children the palette of `appearance`.
void applyAppearance(QWidget *root, Appearance appearance);
// The application's palette for `appearance` (the gallery renders both).
void setApplicationAppearance(Appearance appearance);
// At start-up: one base style, the desktop's appearance, the application font and icon. HALVANE_APPEARANCE=light or
// dark sets the appearance instead of the desktop. With `WindowIcon::later` the icon becomes every window's icon
// only when installWindowIcon() is called, once the first window is on screen: a window made with an icon reads and
// sends every size of it (some 360 kB) for the window manager, which reads them while it maps the window.
enum class WindowIcon { now, later };
void installApplicationLook(WindowIcon windowIcon = WindowIcon::now);
void installWindowIcon();
// Reads the desktop's fonts (fontconfig's list, a good part of any Qt program's start) and adds the symbol font on a
// thread of its own, while the application builds what it needs; the first text measured waits for them only if they
// are not done yet. Once, right after the application object is made.
void readFontsAhead();
// From then on the application follows the desktop's light or dark preference as `source` reports it (a preference
// of neither keeps what the desktop's palette said at start), unless HALVANE_APPEARANCE set it.
void followDesktopAppearance(DesktopAppearance &source);
// The application's appearance now.
Appearance applicationAppearance();
// The application's own icon (the deep-water tile with three cyan waves), every size it ships in.
QIcon applicationIcon();
// The icon the application shows as its own in its screens: from installApplicationLook() on, every window's icon or
// the one waiting to become it; null where the look was never installed (screens drawn on their own, in tests).
QIcon installedApplicationIcon();

// Text sizes follow the desktop: the kit is drawn for a 13 px body text, and where the desktop's application font is
// larger (a larger font size, "Large Text") every text, symbol and window of the kit grows by the same factor. It is
// never below 1, so at the default font the screens are as drawn.
qreal textScale();
// Sets the factor from the desktop's application font: its size in pixels over the kit's body size.
void followDesktopFont(const QFont &desktopFont);
// A size of the kit's drawing at the current text scale: text, symbols, and the widths and heights of windows and
// panels that hold text.
int scaled(int designPixels);
qreal scaled(qreal designPixels);
QSize scaled(const QSize &designSize);
// `size` grown by the text scale but never beyond `available` (a window stays within the screen).
QSize scaledWithin(const QSize &designSize, const QSize &available);

// The platform's dynamic text styles as fonts (sizes in device-independent pixels as drawn; the fonts themselves
// are at the text scale).
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
qreal pixelSize(TextStyle style);
// No text style is smaller than this; screens that size text by hand keep to it too.
inline constexpr int minimumTextPixelSize = 11;
// The system font at a size in device-independent pixels as drawn (at the text scale). `rounded` picks a rounded face
// where one is installed.
QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal, bool rounded = false);
// The system's fixed-width font, likewise.
QFont monospaceFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// Named system colours; each has a light and a dark variant, chosen by the widget's appearance.
enum class SystemColor { red, orange, yellow, green, mint, teal, cyan, blue, indigo, purple, pink, brown, gray };
QColor color(SystemColor name, Appearance appearance);
QColor color(SystemColor name, const QWidget *widget = nullptr);
QColor red(const QWidget *widget = nullptr);
QColor orange(const QWidget *widget = nullptr);
QColor yellow(const QWidget *widget = nullptr);
QColor green(const QWidget *widget = nullptr);
QColor mint(const QWidget *widget = nullptr);
QColor teal(const QWidget *widget = nullptr);
QColor cyan(const QWidget *widget = nullptr);
QColor blue(const QWidget *widget = nullptr);
QColor indigo(const QWidget *widget = nullptr);
QColor purple(const QWidget *widget = nullptr);
QColor pink(const QWidget *widget = nullptr);
QColor brown(const QWidget *widget = nullptr);
QColor gray(const QWidget *widget = nullptr);
// The cyan of the quick start panel, the in-dive windows and the sign-in screen: sRGB (70, 212, 211).
QColor cyanColor();
// The brand cyan as text (links): itself on dark surfaces, a deeper teal of the same hue on light ones, where the
// light cyan would not read.
QColor accentText(const QWidget *widget = nullptr);
QColor accentText(Appearance appearance);
// The night-water gradient behind the sign-in screen and the account tab: sRGB (12, 25, 41) at the top to
// (8, 18, 32) at the bottom.
QColor nightWaterTop();
QColor nightWaterBottom();
// White at an opacity: text, bars and hairlines on the always-dark water screens (analysing, sign-in).
QColor white(qreal alpha = 1.0);

// Hierarchical styles: the text colour of the appearance at falling opacity.
enum class Hierarchy { primary, secondary, tertiary, quaternary };
qreal opacity(Hierarchy level);
QColor label(Hierarchy level, const QWidget *widget = nullptr);
QColor label(Hierarchy level, Appearance appearance);
QColor primary(const QWidget *widget = nullptr);
QColor secondary(const QWidget *widget = nullptr);
QColor tertiary(const QWidget *widget = nullptr);
QColor quaternary(const QWidget *widget = nullptr);

// Text colour of a plain Qt widget (QLabel, QLineEdit...) through its palette, never a style sheet. Given as a level
// or a named colour it follows the widget's appearance (see followAppearance); a QColor stays as given.
void setTextColor(QWidget *widget, const QColor &color);
void setTextColor(QWidget *widget, Hierarchy level);
void setTextColor(QWidget *widget, SystemColor name);
void setTextStyle(QWidget *widget, TextStyle style, Hierarchy level = Hierarchy::primary);

// Runs `apply` now and again each time `widget`'s appearance changes: the desktop switches between light and dark
// while it is open, or it moves into a subtree of the other appearance. Colours a screen works out from the theme and
// hands to widgets that keep them (a tint, a chip's or a card's colours, a symbol's colour) are set here, so an open
// window looks as one opened after the switch. `apply` asks the theme for `widget` (its children may not have the new
// palette yet); it runs as long as `widget` lives.
void followAppearance(QWidget *widget, std::function<void()> apply);
// A colour worked out for a widget whenever it draws (`[](const QWidget *w) { return theme::quaternary(w); }`), for kit
// widgets that take one.
using Ink = std::function<QColor(const QWidget *)>;

QColor withAlpha(QColor color, qreal alpha);
// `from` blended towards `to` by t in [0, 1], alpha included.
QColor mix(const QColor &from, const QColor &to, qreal t);
// WCAG relative luminance and contrast ratio; `text` may be translucent and is laid over `background` first.
qreal relativeLuminance(const QColor &color);
qreal contrastRatio(const QColor &text, const QColor &background);
// `over` laid on `under` (source-over).
QColor composite(const QColor &over, const QColor &under);
// Text on a solid fill: white, or `inkOnLight()` (a near-black blue) where white would not read on `fill`.
QColor readableTextOn(const QColor &fill);
QColor inkOnLight();
// A colour as a style sheet value, alpha included (only for code that predates the kit).
QString css(const QColor &color);

// Layout words.
inline constexpr int standardPadding = 16;
inline constexpr int standardSpacing = 8;

// A rounded rectangle with continuous (smooth) corners; the radius is clamped to half the shorter side.
QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius);
// Radius h/2: the pill shape of badges and capsule buttons.
QPainterPath capsule(const QRectF &rect);

// Backgrounds of windows and surfaces.
enum class Material {
    popover, // the menu-bar popover: follows the appearance
    window,  // ordinary windows (main window, settings): follows the appearance
    panel,   // the quick start panel: dark and translucent
    inDive,  // the floating timer and task list: dark translucent material with a hairline
};
// The fill of a material. `translucent` false gives the near-opaque fill used where no compositor blends.
QColor materialFill(Material material, Appearance appearance, bool translucent = true);
// Fill and hairline of a material in a continuous rounded rectangle.
void paintMaterial(QPainter &painter, const QRectF &rect, Material material, Appearance appearance, qreal radius,
                   bool translucent = true);
// Materials that are dark whatever the desktop says.
bool isAlwaysDark(Material material);
// The quick start panel's own backdrop, clipped to a continuous rounded rectangle: an opaque diagonal gradient from
// deep blue to a warm dark, with a soft glow of `glow` (at 8 %) off its upper right.
void paintPanelBackdrop(QPainter &painter, const QRectF &rect, qreal radius, const QColor &glow);

} // namespace halvane::theme

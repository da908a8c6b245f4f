#include "session/dive_mode.h"
#include "ui/common/mode_accent.h"
#include "ui/common/theme.h"

#include <QFontInfo>
#include <QWidget>

#include <gtest/gtest.h>

using namespace halvane;
using theme::Appearance;
using theme::Hierarchy;

namespace {

struct Surface {
    const char *name;
    QColor fill;
};

// Every surface the kit draws text on, with the appearance its text takes. Translucent layers are laid over what
// they sit on; the translucent materials are taken at their opaque fill (the no-compositor look, the lighter one).
QList<Surface> surfaces(Appearance appearance) {
    using theme::composite;
    using theme::Material;
    const bool dark = appearance == Appearance::dark;
    const QColor window = theme::materialFill(Material::window, appearance);
    const QColor popover = theme::materialFill(Material::popover, appearance, false);
    const QColor base = theme::palette(appearance).color(QPalette::Base);
    const QColor ink = theme::label(Hierarchy::primary, appearance);
    QList<Surface> list = {
        {"window", window},
        {"popover", popover},
        {"field (palette base)", base},
        {"card on the window", composite(theme::withAlpha(ink, 0.05), window)},
        {"card on the popover", composite(theme::withAlpha(ink, 0.05), popover)},
        {"bordered button on the window", composite(theme::withAlpha(ink, 0.09), window)},
        {"text field on the window", composite(dark ? theme::white(0.07) : theme::white(), window)},
    };
    if (dark) {
        const QColor panel = theme::materialFill(Material::panel, appearance, false);
        const QColor inDive = theme::materialFill(Material::inDive, appearance, false);
        list += {
            {"quick start panel", panel},
            {"card on the quick start panel", composite(theme::white(0.05), panel)},
            {"in-dive windows", inDive},
            {"card in the in-dive windows", composite(theme::white(0.08), inDive)},
            {"night water (top)", theme::nightWaterTop()},
            {"night water (bottom)", theme::nightWaterBottom()},
            {"analysing water", theme::oceanDark()},
            {"analysing card", theme::oceanMid()},
        };
    }
    return list;
}

} // namespace

TEST(TextLegibility, NoTextStyleIsSmallerThanElevenPixels) {
    const QList<theme::TextStyle> styles = {
        theme::TextStyle::largeTitle, theme::TextStyle::title,       theme::TextStyle::title2,
        theme::TextStyle::title3,     theme::TextStyle::headline,    theme::TextStyle::body,
        theme::TextStyle::callout,    theme::TextStyle::subheadline, theme::TextStyle::footnote,
        theme::TextStyle::caption,    theme::TextStyle::caption2};
    qreal smallest = 1000;
    for (theme::TextStyle style : styles) {
        smallest = std::min(smallest, theme::pixelSize(style));
        EXPECT_GE(theme::font(style).pixelSize(), theme::minimumTextPixelSize) << static_cast<int>(style);
    }
    EXPECT_EQ(smallest, 11);
    EXPECT_EQ(theme::minimumTextPixelSize, 11);
    // The order of the styles still reads from large to small.
    for (qsizetype i = 1; i < styles.size(); ++i)
        EXPECT_LE(theme::pixelSize(styles[i]), theme::pixelSize(styles[i - 1])) << i;
}

TEST(TextLegibility, HierarchyColoursKeepTheirContrastOnEverySurface) {
    struct Level {
        Hierarchy level;
        qreal least;
    };
    // Primary and secondary text at 4.5:1 (WCAG AA for body text); tertiary (hints, placeholders) at 3:1.
    const Level levels[] = {{Hierarchy::primary, 7.0}, {Hierarchy::secondary, 4.5}, {Hierarchy::tertiary, 3.0}};
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (const Surface &surface : surfaces(appearance)) {
            for (const Level &level : levels) {
                const QColor text = theme::label(level.level, appearance);
                EXPECT_GE(theme::contrastRatio(text, surface.fill), level.least)
                    << surface.name << (appearance == Appearance::dark ? " (dark)" : " (light)") << " level "
                    << static_cast<int>(level.level);
            }
            EXPECT_GE(theme::contrastRatio(theme::accentText(appearance), surface.fill), 4.5)
                << surface.name << " link text";
            const QColor placeholder = theme::palette(appearance).color(QPalette::PlaceholderText);
            EXPECT_GE(theme::contrastRatio(placeholder, surface.fill), 3.0) << surface.name << " placeholder";
        }
    }
}

TEST(TextLegibility, ContrastFollowsTheWcagFormula) {
    EXPECT_DOUBLE_EQ(theme::contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(theme::contrastRatio(Qt::white, Qt::white), 1.0);
    // Mid grey #777 on white is the classic 4.48:1, just short of AA.
    EXPECT_NEAR(theme::contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    // Translucent text is laid over its background first: black at half opacity on white is #808080.
    EXPECT_NEAR(theme::contrastRatio(QColor(0, 0, 0, 128), Qt::white),
                theme::contrastRatio(QColor(0x7f, 0x7f, 0x7f), Qt::white), 0.05);
}

TEST(TextLegibility, ProminentFillsKeepTheirColourAndGetReadableText) {
    QWidget light;
    theme::applyAppearance(&light, Appearance::light);
    QWidget dark;
    theme::applyAppearance(&dark, Appearance::dark);
    QList<std::pair<QString, QColor>> fills = {
        {QStringLiteral("brand cyan"), theme::cyanColor()},  {QStringLiteral("cyan (light)"), theme::cyan(&light)},
        {QStringLiteral("cyan (dark)"), theme::cyan(&dark)}, {QStringLiteral("blue (light)"), theme::blue(&light)},
        {QStringLiteral("red (light)"), theme::red(&light)},
    };
    for (const DiveMode &mode : DiveMode::defaultModes()) {
        fills.append({mode.name + QStringLiteral(" (light)"), modeAccentColor(mode, &light)});
        fills.append({mode.name + QStringLiteral(" (dark)"), modeAccentColor(mode, &dark)});
    }
    for (const auto &[name, fill] : fills) {
        const QColor ink = theme::readableTextOn(fill);
        // White stays where it reads at 3:1 (semi-bold labels); where it does not, dark ink reads at 4.5:1.
        EXPECT_GE(theme::contrastRatio(ink, fill), ink == QColor(Qt::white) ? 3.0 : 4.5) << name.toStdString();
    }
    // The light cyans of the brand read with dark text, not white.
    EXPECT_EQ(theme::readableTextOn(theme::cyanColor()), theme::inkOnLight());
    EXPECT_EQ(theme::readableTextOn(theme::cyan(&dark)), theme::inkOnLight());
    EXPECT_GE(theme::contrastRatio(theme::readableTextOn(theme::cyanColor()), theme::cyanColor()), 4.5);
    EXPECT_EQ(theme::readableTextOn(theme::deepWater()), QColor(Qt::white));
}

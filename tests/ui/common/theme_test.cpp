/*
 * Checks the theme module's colours, shapes, fonts and icons, along with the motion helpers and
 * the mode accent, through their public functions only. Colours are read either for an explicit
 * appearance or from a widget whose palette applyAppearance set. Animation tests run inside
 * Motion::ImmediateScope, where animations, delays and steps land at once, or outside it with real
 * running animations. The font test changes the process-wide text scale through followDesktopFont
 * and restores the desktop font at its end. The window-icon test clears the application icon
 * first, so installs made by earlier tests do not count.
 */
#include "session/dive_mode.h"
#include "support/log_capture.h"
#include "ui/common/elided_label.h"
#include "ui/common/mode_accent.h"
#include "ui/common/motion.h"
#include "ui/common/theme.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <algorithm>

#include <gtest/gtest.h>

using namespace halvane;
using theme::Appearance;

// Both appearances are checked, so a hierarchy that falls on light but not on dark still fails.
// Equal rgb on primary and quaternary pins the ordering on alpha alone.
TEST(Theme, HierarchicalStylesFallInOpacityOnBothAppearances) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor p = theme::label(theme::Hierarchy::primary, appearance);
        const QColor s = theme::label(theme::Hierarchy::secondary, appearance);
        const QColor t = theme::label(theme::Hierarchy::tertiary, appearance);
        const QColor q = theme::label(theme::Hierarchy::quaternary, appearance);
        EXPECT_GT(p.alphaF(), s.alphaF());
        EXPECT_GT(s.alphaF(), t.alphaF());
        EXPECT_GT(t.alphaF(), q.alphaF());
        EXPECT_EQ(p.rgb(), q.rgb()); // one text colour at falling opacity
    }
    EXPECT_EQ(theme::label(theme::Hierarchy::primary, Appearance::dark).rgb(), qRgb(255, 255, 255));
    EXPECT_EQ(theme::label(theme::Hierarchy::primary, Appearance::light).rgb(), qRgb(0, 0, 0));
}

TEST(Theme, AWidgetsAppearanceFollowsItsPalette) {
    QWidget dark;
    theme::applyAppearance(&dark, Appearance::dark);
    QWidget child(&dark);
    // The child has no palette of its own, so isDark and primary pass only if they read the
    // palette inherited from the parent that applyAppearance set.
    EXPECT_TRUE(theme::isDark(&child));
    EXPECT_EQ(theme::primary(&child).rgb(), qRgb(255, 255, 255));
    // Ties the widget-based accessor to the appearance-based colour table for the same appearance.
    EXPECT_EQ(theme::orange(&child), theme::color(theme::SystemColor::orange, Appearance::dark));
    QWidget light;
    theme::applyAppearance(&light, Appearance::light);
    EXPECT_FALSE(theme::isDark(&light));
    EXPECT_EQ(theme::cyanColor(), QColor(70, 212, 211));
}

TEST(Theme, ContinuousRectStaysInsideItsBoundsAndCapsuleIsRound) {
    const QRectF box(10, 20, 120, 40);
    const QPainterPath rounded = theme::continuousRoundedRect(box, 12);
    EXPECT_EQ(rounded.boundingRect(), box);
    // (11, 21) is 1 px in from the top-left corner, inside the 12 px radius, so it falls outside
    // the curve.
    EXPECT_FALSE(rounded.contains(QPointF(11, 21)));  // the corner is cut
    EXPECT_TRUE(rounded.contains(QPointF(70, 40)));   // the middle is in
    // Half a pixel below the top edge at x = 70, well past both corners.
    EXPECT_TRUE(rounded.contains(QPointF(70, 20.5))); // the straight top edge is in
    const QPainterPath pill = theme::capsule(box);
    EXPECT_EQ(pill.boundingRect(), box);
    // For a 40 px tall box the capsule radius is 20, so a point 4 px in from the corner lies
    // outside the arc.
    EXPECT_FALSE(pill.contains(QPointF(14, 24)));
    // A radius beyond half the shorter side is clamped, never inverted.
    EXPECT_EQ(theme::continuousRoundedRect(box, 500).boundingRect(), box);
    // An empty rectangle yields an empty path rather than a degenerate shape.
    EXPECT_TRUE(theme::continuousRoundedRect(QRectF(), 4).isEmpty());
}

TEST(ModeAccent, CustomIsPurpleElseByDepth) {
    QWidget light;
    theme::applyAppearance(&light, Appearance::light);
    DiveMode mode;
    const QList<std::tuple<DepthLevel, bool, theme::SystemColor, qreal>> table{
        {DepthLevel::surface, false, theme::SystemColor::cyan, 0.6},
        {DepthLevel::shallow, false, theme::SystemColor::blue, 0.7},
        {DepthLevel::abyss, false, theme::SystemColor::indigo, 0.8},
        {DepthLevel::surface, true, theme::SystemColor::purple, 0.7},
        {DepthLevel::abyss, true, theme::SystemColor::purple, 0.7},
    };
    // Custom modes take purple at 0.7 whatever their depth. Other modes take the colour and alpha
    // of their depth row, so a non-custom surface mode gives cyan at 0.6.
    for (const auto &[depth, custom, colour, alpha] : table) {
        mode.depth = depth;
        mode.isCustom = custom;
        // Depth and flag are streamed so a failure names its row.
        EXPECT_EQ(modeAccentColor(mode, &light), theme::withAlpha(theme::color(colour, Appearance::light), alpha))
            << rawValue(depth).toStdString() << custom;
    }
}

TEST(MotionCurve, SpringsSettleAtOneAndOvershootOnlyWhenUnderdamped) {
    // A damping of 0.5 is underdamped, while 1.0 is critical damping.
    const MotionCurve bouncy = MotionCurve::spring(0.5, 0.5);
    const MotionCurve critical = MotionCurve::spring(0.5, 1.0);
    EXPECT_DOUBLE_EQ(bouncy.valueAt(0), 0);
    EXPECT_DOUBLE_EQ(bouncy.valueAt(1), 1);
    qreal highest = 0;
    qreal highestCritical = 0;
    // Samples 0.01 to 0.99; the two ends are already pinned to 0 and 1 above.
    for (int i = 1; i < 100; ++i) {
        highest = std::max(highest, bouncy.valueAt(i / 100.0));
        highestCritical = std::max(highestCritical, critical.valueAt(i / 100.0));
    }
    // At damping 0.5 the overshoot passes 5 percent. Critical damping may approach 1 but must
    // never pass it.
    EXPECT_GT(highest, 1.05);
    EXPECT_LE(highestCritical, 1.0);
    // Settling time ln(1000) / (damping * 2 pi / response).
    EXPECT_NEAR(MotionCurve::spring(0.5, 0.7).duration(), std::log(1000.0) / (0.7 * 2 * M_PI / 0.5), 1e-9);
    // A midpoint near 0.5 shows the curve is symmetric, and a value under 0.2 at 0.2 shows it
    // starts slowly.
    EXPECT_NEAR(MotionCurve::easeInOut(0.15).valueAt(0.5), 0.5, 1e-3);
    EXPECT_LT(MotionCurve::easeInOut(0.15).valueAt(0.2), 0.2);
}

TEST(Motion, ImmediateLandsAnimationsDelaysAndStepsAtOnce) {
    // The scope lasts to the end of the test, so each Motion call below completes before it
    // returns.
    Motion::ImmediateScope immediate;
    ElidedLabel widget(QStringLiteral("Dive Complete!"));
    bool done = false;
    // Even with a 0.5 s delay, the null return means no animation object exists, and the
    // completion has already run.
    EXPECT_EQ(
        Motion::animate(&widget, "textOpacity", 0.25, MotionCurve::spring(0.5, 0.7), 0.5, [&done] { done = true; }),
        nullptr);
    EXPECT_DOUBLE_EQ(widget.textOpacity(), 0.25);
    EXPECT_TRUE(done);
    qreal applied = -1;
    // From 0 to 7 with a 2 s delay, the callback receives the end value 7 within the same call.
    Motion::animateValue(
        &widget, 0, 7, MotionCurve::easeOut(1), [&applied](qreal v) { applied = v; }, 2);
    EXPECT_EQ(applied, 7);
    bool ran = false;
    Motion::after(&widget, 0.3, [&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(Motion, AMisspeltPropertyIsLoggedAndLeftAlone) {
    Motion::ImmediateScope immediate;
    test::LogCapture log;
    ElidedLabel widget(QStringLiteral("Dive"));
    // Returns null without calling setProperty, which on an unknown name would create a dynamic
    // property; the next line checks that none was made.
    EXPECT_EQ(Motion::animate(&widget, "textOpacityy", 0.0, MotionCurve::linear(0.1)), nullptr);
    EXPECT_FALSE(widget.property("textOpacityy").isValid());
    EXPECT_DOUBLE_EQ(widget.textOpacity(), 1.0);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                               "⚠️ Cannot animate \"textOpacityy\" of halvane::ElidedLabel: no such property")});
}

TEST(Motion, OutsideImmediateAnAnimationRunsAndIsOwnedByItsTarget) {
    // Guards against an ImmediateScope left open by an earlier test, since then animate would
    // return null.
    ASSERT_FALSE(Motion::immediate());
    ElidedLabel widget(QStringLiteral("Dive Complete!"));
    CurveAnimation *animation = Motion::animate(&widget, "textOpacity", 0.5, MotionCurve::easeInOut(0.2));
    ASSERT_NE(animation, nullptr);
    // Because the target is the parent, the animation is deleted along with the widget.
    EXPECT_EQ(animation->parent(), &widget);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    // A second animation of the same property replaces the first.
    CurveAnimation *second = Motion::animate(&widget, "textOpacity", 1.0, MotionCurve::easeInOut(0.2));
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(second->state(), QAbstractAnimation::Running);
}

TEST(Theme, TheApplicationIconShipsEverySizeTheDesktopAsksFor) {
    const QIcon icon = theme::applicationIcon();
    QList<int> sides;
    for (const QSize &size : icon.availableSizes())
        sides.append(size.width());
    std::sort(sides.begin(), sides.end());
    // Seven sizes from 16 to 256, with no duplicates.
    EXPECT_EQ(sides, (QList<int>{16, 24, 32, 48, 64, 128, 256}));
    // Drawn, not empty: the middle of the tile is opaque deep water.
    const QImage big = icon.pixmap(QSize(256, 256)).toImage();
    ASSERT_EQ(big.size(), QSize(256, 256));
    EXPECT_EQ(qAlpha(big.pixel(128, 60)), 255);
    EXPECT_EQ(qAlpha(big.pixel(2, 2)), 0); // the rounded corner stays clear
}

// The application can hold its icon back from the windows until its first window is on screen; meanwhile the icon is
// there for its screens to draw, and once installed it is the one every window gets: one icon a run.
TEST(Theme, TheWindowIconCanWaitUntilTheFirstWindowIsOnItsWay) {
    // Clearing the icon first keeps an install made by an earlier test from passing the checks
    // below.
    QApplication::setWindowIcon(QIcon());
    EXPECT_TRUE(theme::installedApplicationIcon().isNull()); // screens drawn without the look draw their stand-in
    theme::installApplicationLook(theme::WindowIcon::later);
    // With WindowIcon::later the look is installed, but no window icon is set yet.
    EXPECT_TRUE(QApplication::windowIcon().isNull());
    const QIcon waiting = theme::applicationIcon();
    EXPECT_EQ(waiting.availableSizes().size(), 7);
    // 72 px is not one of the shipped sizes, yet the icon still yields a pixmap for it.
    EXPECT_FALSE(waiting.pixmap(QSize(72, 72)).isNull());
    EXPECT_EQ(theme::installedApplicationIcon().cacheKey(), waiting.cacheKey()); // the screens show it meanwhile

    theme::installWindowIcon();
    // Installing uses the same icon object, as the cache key shows, so no second icon is built.
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), waiting.cacheKey());
    EXPECT_EQ(theme::applicationIcon().cacheKey(), waiting.cacheKey());
    theme::installWindowIcon(); // once is all
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), waiting.cacheKey());
    EXPECT_EQ(theme::installedApplicationIcon().cacheKey(), waiting.cacheKey());
}

TEST(Theme, TextSizesFollowALargerDesktopFontAndWindowsStayWithinTheScreen) {
    const QFont desktop = QGuiApplication::font();
    struct Case {
        qreal points;
        qreal scale; // at 96 dpi: points * 96 / 72 pixels over the 13 px body
    };
    // At 96 dpi, 9 pt is 12 px, below the 13 px body, yet still gives 1.0, so the scale never
    // drops under 1. At 11 pt (14.667 px, scale 1.128), body 14.67 rounds to 15, caption 12.41 to
    // 12, and systemFont(24) 27.08 to 27.
    for (const Case &c : {Case{9, 1.0}, Case{9.75, 1.0}, Case{11, 14.6667 / 13}, Case{14, 18.6667 / 13}}) {
        QFont font = desktop;
        font.setPointSizeF(c.points);
        theme::followDesktopFont(font);
        EXPECT_NEAR(theme::textScale(), c.scale, 0.001) << c.points;
        EXPECT_EQ(theme::font(theme::TextStyle::body).pixelSize(), qRound(13 * c.scale)) << c.points;
        EXPECT_EQ(theme::font(theme::TextStyle::caption).pixelSize(), qRound(11 * c.scale)) << c.points;
        EXPECT_EQ(theme::systemFont(24).pixelSize(), qRound(24 * c.scale)) << c.points;
    }
    // A font given in pixels counts as it is.
    QFont pixels = desktop;
    // 26 px over the 13 px body gives exactly 2.0.
    pixels.setPixelSize(26);
    theme::followDesktopFont(pixels);
    EXPECT_DOUBLE_EQ(theme::textScale(), 2.0);
    EXPECT_EQ(theme::scaled(QSize(320, 450)), QSize(640, 900));
    // Within the screen, and never below the size drawn.
    EXPECT_EQ(theme::scaledWithin(QSize(320, 450), QSize(1280, 800)), QSize(640, 800));
    // Clamping to a 300 by 400 screen would go below the drawn 320 by 450, so the drawn size wins
    // on both sides.
    EXPECT_EQ(theme::scaledWithin(QSize(320, 450), QSize(300, 400)), QSize(320, 450));

    // Restores the desktop font so later tests see a scale of 1.
    theme::followDesktopFont(desktop);
    EXPECT_DOUBLE_EQ(theme::textScale(), 1.0) << "at the default font the screens are as drawn";
}

// The Google button's dark text equalled its parent's at first; the parent's later white text must not reach it.
TEST(Theme, ATextColourEqualToTheInheritedOneStillHoldsWhenTheParentChanges) {
    QWidget parent;
    theme::setTextColor(&parent, Qt::black);
    QWidget *child = new QWidget(&parent);
    // Black here equals what the child already inherits, yet it is still recorded as the child's
    // own colour.
    theme::setTextColor(child, Qt::black);
    theme::setTextColor(&parent, Qt::white);
    // Checking ButtonText and disabled WindowText shows setTextColor covers more roles and colour
    // groups than the active window text.
    EXPECT_EQ(child->palette().color(QPalette::ButtonText), QColor(Qt::black));
    EXPECT_EQ(child->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::black));

    // Set again, the same colour changes nothing.
    const QPalette before = child->palette();
    theme::setTextColor(child, Qt::black);
    // An unchanged cache key means no new palette was set on the child.
    EXPECT_EQ(child->palette().cacheKey(), before.cacheKey());
}

/*
 * Checks the pure rules behind the in-dive floating timer. FloatingTimerState::from turns an
 * optional session and a moment into a tank level, time text, break flag, accent mode, anchor,
 * cycle dots and whether surfacing is allowed. The tank:: rules map that level to a colour, liquid
 * height, needle angle and bubbles. floating_placement computes the timer's frames, and
 * scuba_tank_shapes builds the bottle and tube outlines. Every session starts at one fixed moment,
 * so each expectation is an exact number.
 */
#include "ui/in_dive/floating_placement.h"
#include "ui/in_dive/floating_timer_state.h"
#include "ui/in_dive/scuba_tank_shapes.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// A fixed UTC start keeps every elapsed time an exact count of seconds, with no time-zone shift.
const QDateTime kStart(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

// A length under one minute leaves plannedEndTime unset, and the tests treat that as an open-ended
// dive: dive(0) shows "∞".
SessionState dive(qint64 minutes, DepthLevel depth = DepthLevel::shallow, bool custom = false) {
    SessionState s;
    s.id = QUuid::createUuid();
    s.mode.id = QUuid::createUuid();
    s.mode.name = QStringLiteral("Quick Dip");
    s.mode.depth = depth;
    s.mode.isCustom = custom;
    s.mode.durationMinutes = minutes;
    s.anchor = QStringLiteral("Write the report");
    s.startTime = kStart;
    if (minutes >= 1)
        s.plannedEndTime = kStart.addSecs(minutes * 60);
    return s;
}

// The tests read this config as 25-minute work periods, 5-minute short breaks and four cycles.
// cycleStartTime equals kStart, so period time equals time since kStart.
SessionState pomodoro(qint64 cycle, bool onBreak) {
    SessionState s = dive(120);
    s.pomodoroConfig = PomodoroConfig{25, 5, 15, 4, true};
    s.currentCycle = cycle;
    s.isOnBreak = onBreak;
    s.cycleStartTime = kStart;
    return s;
}

} // namespace

TEST(FloatingTimerState, WithoutADiveTheTankIsFullCyanAndBare) {
    const FloatingTimerState state = FloatingTimerState::from(std::nullopt, kStart);
    EXPECT_FALSE(state.hasSession);
    EXPECT_EQ(state.oxygenLevel, 1.0);
    EXPECT_EQ(state.timeText, "--:--");
    EXPECT_FALSE(state.isOnBreak);
    EXPECT_FALSE(state.accentMode.has_value());
    EXPECT_TRUE(state.anchor.isEmpty());
    EXPECT_TRUE(state.cycleDots.isEmpty());
    EXPECT_TRUE(state.canSurface);
}

TEST(FloatingTimerState, PlannedDiveDrainsOverTheWholeDive) {
    const SessionState s = dive(25);
    // 10 minutes 53 seconds is 653 s of 1500 s. The level is 1 - 653/1500, and the 847 s left read
    // "14:07".
    const FloatingTimerState state = FloatingTimerState::from(s, kStart.addSecs(10 * 60 + 53));
    EXPECT_TRUE(state.hasSession);
    EXPECT_DOUBLE_EQ(state.oxygenLevel, 1.0 - (653.0 / 1500.0));
    EXPECT_EQ(state.timeText, "14:07");
    EXPECT_EQ(state.anchor, "Write the report");
    EXPECT_EQ(state.accentMode->id, s.mode.id);
    EXPECT_TRUE(state.cycleDots.isEmpty());
    // Past the planned end the tank is empty and the time stays at zero.
    const FloatingTimerState late = FloatingTimerState::from(s, kStart.addSecs(26 * 60));
    // Minutes are not zero-padded, so zero reads "0:00", not "00:00".
    EXPECT_EQ(late.oxygenLevel, 0.0);
    EXPECT_EQ(late.timeText, "0:00");
}

TEST(FloatingTimerState, OpenEndedDiveShowsAFullTankAndInfinity) {
    // Without a planned end, the level stays 1.0 an hour in. That keeps the bubbles on and puts
    // the needle at its full end of 90 degrees.
    const FloatingTimerState state = FloatingTimerState::from(dive(0), kStart.addSecs(3600));
    EXPECT_EQ(state.oxygenLevel, 1.0);
    EXPECT_EQ(state.timeText, "∞");
    EXPECT_TRUE(tank::showsBubbles(state.oxygenLevel, state.isOnBreak));
    EXPECT_EQ(tank::needleDegrees(state.oxygenLevel), 90.0);
}

TEST(FloatingTimerState, PomodoroDrainsOverThePeriodAndBreaksAreGreen) {
    // Work period of 25 minutes, 5 minutes in: the period's own time, not the dive's.
    const FloatingTimerState work = FloatingTimerState::from(pomodoro(2, false), kStart.addSecs(5 * 60));
    // 300 s of a 1500 s period gives 1 - 0.2 = 0.8, and the 1200 s left read "20:00".
    EXPECT_DOUBLE_EQ(work.oxygenLevel, 0.8);
    EXPECT_EQ(work.timeText, "20:00");
    EXPECT_FALSE(work.isOnBreak);

    // A short break of 5 minutes, 1 minute in.
    const FloatingTimerState rest = FloatingTimerState::from(pomodoro(2, true), kStart.addSecs(60));
    // 60 s of a 300 s break also gives 0.8. A break is green and hides the bubbles whatever the
    // level.
    EXPECT_DOUBLE_EQ(rest.oxygenLevel, 0.8);
    EXPECT_EQ(rest.timeText, "4:00");
    EXPECT_TRUE(rest.isOnBreak);
    EXPECT_EQ(tank::levelColor(rest.oxygenLevel, rest.isOnBreak), TankLevelColor::green);
    EXPECT_FALSE(tank::showsBubbles(rest.oxygenLevel, rest.isOnBreak));

    // The break flag without pomodoro is not a break.
    SessionState plain = dive(25);
    plain.isOnBreak = true;
    EXPECT_FALSE(FloatingTimerState::from(plain, kStart).isOnBreak);
}

TEST(FloatingTimerState, CycleDotsMarkFinishedCurrentAndLaterCycles) {
    // With currentCycle 2 of 4, one cycle is finished and two are upcoming, so currentCycle counts
    // from one.
    const FloatingTimerState state = FloatingTimerState::from(pomodoro(2, false), kStart);
    EXPECT_EQ(state.cycleDots,
              (QList<CycleDot>{CycleDot::finished, CycleDot::current, CycleDot::upcoming, CycleDot::upcoming}));

    SessionState none = pomodoro(1, false);
    // Zero total cycles yields no dots, not an empty row of them.
    none.pomodoroConfig.totalCycles = 0;
    EXPECT_TRUE(FloatingTimerState::from(none, kStart).cycleDots.isEmpty());
}

TEST(FloatingTimerState, AbyssDivesCannotBeSurfacedFromTheTimer) {
    // Only abyss depth blocks surfacing, whether the mode is custom or not.
    const struct {
        DepthLevel depth;
        bool custom;
        bool canSurface;
    } cases[] = {{DepthLevel::surface, false, true},
                 {DepthLevel::shallow, false, true},
                 {DepthLevel::abyss, false, false},
                 {DepthLevel::abyss, true, false}};
    for (const auto &c : cases) {
        const FloatingTimerState state = FloatingTimerState::from(dive(90, c.depth, c.custom), kStart);
        // Streaming depth and the custom flag names the failing row.
        EXPECT_EQ(state.canSurface, c.canSurface) << int(c.depth) << c.custom;
    }
}

// Among the tested points, 0.4 and above are accent, 0.2 to 0.39 orange, and 0.19 and below red. A
// break is green at any level.
TEST(TankRules, LevelColourThresholds) {
    const struct {
        double progress;
        bool onBreak;
        TankLevelColor color;
    } cases[] = {
        {1.0, false, TankLevelColor::accent},  {0.4, false, TankLevelColor::accent},
        {0.39, false, TankLevelColor::orange}, {0.2, false, TankLevelColor::orange},
        {0.19, false, TankLevelColor::red},    {0.0, false, TankLevelColor::red},
        {0.0, true, TankLevelColor::green},    {1.0, true, TankLevelColor::green},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tank::levelColor(c.progress, c.onBreak), c.color) << c.progress << c.onBreak;
}

TEST(TankRules, LiquidNeedleAndBubbles) {
    // An empty tank still draws liquid at 3.5 of 70 points, a fraction of 0.05, while 0.6 passes
    // through unchanged. The needle runs linearly from -90 degrees when empty to 90 when full, so
    // half is 0. Bubbles need a level above 0.1 and no break.
    EXPECT_DOUBLE_EQ(tank::liquidFraction(0.0) * 70.0, 3.5);
    EXPECT_DOUBLE_EQ(tank::liquidFraction(0.6), 0.6);
    EXPECT_EQ(tank::needleDegrees(1.0), 90.0);
    EXPECT_EQ(tank::needleDegrees(0.5), 0.0);
    EXPECT_EQ(tank::needleDegrees(0.0), -90.0);
    EXPECT_FALSE(tank::showsBubbles(0.1, false));
    EXPECT_TRUE(tank::showsBubbles(0.11, false));
    EXPECT_FALSE(tank::showsBubbles(0.9, true));
}

// The shown frame is always 120 by 190 with a 20-point margin to the right and bottom of the
// available area. For example, 1280 - 20 - 120 = 1140 and 800 - 20 - 190 = 590.
TEST(FloatingPlacement, TimerStandsInsideTheAvailableAreaWhereverTheDockIs) {
    const QRect screen(0, 0, 1280, 800);
    const struct {
        QRect available;
        QRect shown;
    } cases[] = {
        {QRect(0, 0, 1280, 800), QRect(1140, 590, 120, 190)},
        {QRect(0, 32, 1280, 718), QRect(1140, 540, 120, 190)},    // top bar and a bottom dock of 50
        {QRect(0, 0, 1220, 800), QRect(1080, 590, 120, 190)},     // a dock on the right
        {QRect(1280, 0, 1920, 1080), QRect(3060, 870, 120, 190)}, // a second screen to the right
    };
    for (const auto &c : cases) {
        const QRect shown = floating_placement::timerShownFrame(c.available);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(c.available.x() + c.available.width() - (shown.x() + shown.width()), 20);
        EXPECT_EQ(c.available.y() + c.available.height() - (shown.y() + shown.height()), 20);
    }
    // The slide starts tucked above the top: 20 points out of sight, 30 points in.
    const QRect tucked = floating_placement::timerTuckedFrame(screen, 1140);
    EXPECT_EQ(tucked, QRect(1140, -20, 30, 50));
    EXPECT_EQ(floating_placement::timerFallbackFrame(), QRect(100, 100, 120, 190));
    // (1280 - 320) / 2 = 480 and 32 + (768 - 450) / 2 = 191.
    EXPECT_EQ(floating_placement::centred(QRect(0, 32, 1280, 768), QSize(320, 450)), QRect(480, 191, 320, 450));
}

TEST(ScubaTankShapes, BottleAndTubeOutlines) {
    // The bottle is built at the origin with only the rectangle's size, and it starts at the
    // middle of its floor, (16, 70).
    const QPainterPath bottle = scuba_tank_shapes::tank(QRectF(5, 5, 32, 70));
    EXPECT_EQ(bottle.boundingRect(), QRectF(0, 0, 32, 70)); // from (0, 0), not the rectangle's origin
    EXPECT_TRUE(bottle.contains(QPointF(16, 35)));
    EXPECT_TRUE(bottle.contains(QPointF(16, 1)));  // the flat top
    EXPECT_FALSE(bottle.contains(QPointF(1, 1)));  // the shoulder is rounded off
    EXPECT_FALSE(bottle.contains(QPointF(1, 69))); // so is the floor
    EXPECT_EQ(bottle.elementAt(0).x, 16.0);        // starts in the middle of the floor
    EXPECT_EQ(bottle.elementAt(0).y, 70.0);

    // The tube runs from the bottom-left corner to the top-right corner.
    const QPainterPath tube = scuba_tank_shapes::breathingTube(QRectF(0, 0, 50, 40));
    EXPECT_EQ(tube.pointAtPercent(0), QPointF(0, 40));
    EXPECT_EQ(tube.pointAtPercent(1), QPointF(50, 0));
}

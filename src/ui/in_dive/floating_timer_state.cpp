/*
 * Derives everything the floating timer draws from an optional session at a given moment, and
 * holds the tank's level rules. With no session the defaults stand: a full tank, placeholder time
 * text and no dots. With pomodoro enabled, the progress and the remaining time come from the
 * current cycle rather than the whole dive, and one dot is made for each configured cycle.
 */
#include "ui/in_dive/floating_timer_state.h"

#include <algorithm>

namespace halvane {

FloatingTimerState FloatingTimerState::from(const std::optional<SessionState> &session, const QDateTime &now) {
    FloatingTimerState state;
    if (!session)
        return state;

    const bool pomodoro = session->pomodoroConfig.isEnabled;
    state.hasSession = true;
    const std::optional<double> fraction = pomodoro ? session->cycleProgress(now) : session->progress(now);
    // A session that reports no progress shows a full tank. A progress of 0.3 gives an oxygen
    // level of 0.7.
    state.oxygenLevel = fraction ? 1.0 - *fraction : 1.0;
    state.timeText = pomodoro ? session->cycleTimeRemainingFormatted(now) : session->timeRemainingFormatted(now);
    // A break counts only while pomodoro is enabled.
    state.isOnBreak = pomodoro && session->isOnBreak;
    state.accentMode = session->mode;
    state.anchor = session->anchor;
    state.canSurface = session->mode.depth != DepthLevel::abyss;
    if (pomodoro) {
        // A configuration without cycles shows no dots rather than a row of nothing.
        for (qint64 c = 1; c <= session->pomodoroConfig.totalCycles; ++c) {
            // With 4 cycles and current cycle 2, the dots are finished, current, upcoming,
            // upcoming.
            state.cycleDots.append(c < session->currentCycle    ? CycleDot::finished
                                   : c == session->currentCycle ? CycleDot::current
                                                                : CycleDot::upcoming);
        }
    }
    return state;
}

namespace tank {

TankLevelColor levelColor(double progress, bool isOnBreak) {
    if (isOnBreak)
        return TankLevelColor::green;
    // Below 0.2 the level is red, below 0.4 orange, and otherwise accent; a break overrides all
    // three.
    if (progress < 0.2)
        return TankLevelColor::red;
    if (progress < 0.4)
        return TankLevelColor::orange;
    return TankLevelColor::accent;
}

double liquidFraction(double progress) {
    // A progress of 0.02 is drawn as 0.05.
    return std::max(progress, 0.05);
}

double needleDegrees(double progress) {
    // Progress 0 gives −90, 0.5 gives 0 and 1 gives 90.
    return 180.0 * progress - 90.0;
}

bool showsBubbles(double progress, bool isOnBreak) {
    return progress > 0.1 && !isOnBreak;
}

} // namespace tank

} // namespace halvane

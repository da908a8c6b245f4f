/*
 * Derives one snapshot of the running-dive screen from a session at a given time. With pomodoro
 * on, the tank and timer follow the current cycle and its break state; otherwise they follow the
 * whole session. The break hint, anchor look and surface permission all follow from the break flag
 * and the depth.
 */
#include "ui/main_window/main_window_active_dive_rules.h"

#include "session/depth_level.h"

namespace halvane {

MainWindowActiveDiveDisplay MainWindowActiveDiveRules::display(const SessionState &session, const QDateTime &now) {
    MainWindowActiveDiveDisplay shown;
    const bool pomodoro = session.pomodoroConfig.isEnabled;
    if (pomodoro) {
        const std::optional<double> cycle = session.cycleProgress(now);
        // The tank empties as progress rises: a cycle 25% through shows 0.75. When there is no
        // progress value, the tank shows full.
        shown.oxygenLevel = cycle ? 1.0 - *cycle : 1.0;
        shown.timeText = session.cycleTimeRemainingFormatted(now);
        shown.isOnBreak = session.isOnBreak;
        shown.titleLine = session.cycleLabel();
        shown.subtitleLine = session.isOnBreak ? QStringLiteral("Take a breather") : session.mode.name;
    } else {
        const std::optional<double> progress = session.progress(now);
        shown.oxygenLevel = progress ? 1.0 - *progress : 1.0;
        shown.timeText = session.timeRemainingFormatted(now);
        shown.titleLine = session.mode.name;
        shown.subtitleLine = displayName(session.mode.depth);
    }
    shown.showsBreakHint = shown.isOnBreak;
    shown.anchorBreathes = !shown.isOnBreak;
    shown.anchorOpacity = shown.isOnBreak ? 0.5 : 1.0;
    shown.canSurface = session.mode.depth != DepthLevel::abyss;
    shown.elapsedText = session.elapsedFormatted(now);
    return shown;
}

} // namespace halvane

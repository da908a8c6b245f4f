#pragma once

#include "session/dive_mode.h"
#include "session/session_state.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// Which colour the tank's liquid and needle take: the dive's accent colour at normal levels, warnings as the oxygen
// runs low, green through a pomodoro break.
enum class TankLevelColor { accent, orange, red, green };

// Whether a pomodoro cycle dot stands for a finished, the running or a later cycle.
enum class CycleDot { finished, current, upcoming };

// Everything the floating timer shows, derived afresh from the engine's session each time it is drawn.
struct FloatingTimerState {
    bool hasSession = false;
    double oxygenLevel = 1.0; // 0…1, 1 is a full tank
    QString timeText = QStringLiteral("--:--");
    bool isOnBreak = false;
    // The mode whose accent colour tints the tank; none draws opaque cyan.
    std::optional<DiveMode> accentMode;
    QString anchor;
    QList<CycleDot> cycleDots;
    // An abyss dive cannot be ended early here, as on the other running-dive screens.
    bool canSurface = true;

    static FloatingTimerState from(const std::optional<SessionState> &session, const QDateTime &now);
};

// The tank's own rules, shared by every place that draws a tank.
namespace tank {

TankLevelColor levelColor(double progress, bool isOnBreak);
// The liquid never drops below 5 % of the tank's height, so an empty tank still shows a sliver.
double liquidFraction(double progress);
// Clockwise rotation of the gauge needle from straight up: full points right, empty left.
double needleDegrees(double progress);
bool showsBubbles(double progress, bool isOnBreak);

} // namespace tank

} // namespace halvane

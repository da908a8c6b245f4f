/*
 * Answers timing questions about the running dive from an instant the caller passes in: overall
 * progress, time left and elapsed, and, when pomodoro cycles run, the length, progress and time
 * left of the current work period or break. Every measure is in seconds, to the millisecond,
 * counted from startTime or cycleStartTime, and the progress ratios are capped at 1. All texts
 * come from minutesText, and the cycle text falls back to the whole dive's time left when no cycle
 * runs.
 */
#include "session/session_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvane {

namespace {

// Negative when `to` lies before `from`.
double secondsBetween(const QDateTime &from, const QDateTime &to) {
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

} // namespace

// The mode is compared by id only, so two states whose modes share an id but differ otherwise
// compare equal.
bool SessionState::operator==(const SessionState &other) const {
    return id == other.id && mode.id == other.mode.id && anchor == other.anchor && startTime == other.startTime &&
           plannedEndTime == other.plannedEndTime && phase == other.phase && pomodoroConfig == other.pomodoroConfig &&
           currentCycle == other.currentCycle && cycleStartTime == other.cycleStartTime &&
           isOnBreak == other.isOnBreak && distractionAttempts == other.distractionAttempts &&
           blockedApps == other.blockedApps && blockedSites == other.blockedSites;
}

// Example: 125.9 truncates to 125, giving "2:05"; 3725 gives "62:05", because minutes never roll
// over into hours.
QString SessionState::minutesText(double seconds) {
    // Whole seconds toward zero; anything that is not a sane number of seconds reads as 0:00.
    const double clamped = std::isfinite(seconds) ? std::clamp(std::trunc(seconds), -1.0e15, 1.0e15) : 0.0;
    const auto whole = static_cast<qint64>(clamped);
    if (whole >= 0) {
        // Read every second by each open time: put together without a format string.
        const qint64 seconds = whole % 60;
        QString text = QString::number(whole / 60);
        text += QLatin1Char(':');
        text += QLatin1Char(static_cast<char>('0' + seconds / 10));
        text += QLatin1Char(static_cast<char>('0' + seconds % 10));
        return text;
    }
    return QString::asprintf("%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}

// Example: a dive planned from 10:00 to 10:25, asked at 10:10, gives 600 / 1500 = 0.4. A dive with
// no planned end has no progress at all.
std::optional<double> SessionState::progress(const QDateTime &now) const {
    if (!plannedEndTime)
        return std::nullopt;
    const double planned = secondsBetween(startTime, *plannedEndTime);
    if (planned <= 0)
        return 1.0;
    return std::min(secondsBetween(startTime, now) / planned, 1.0);
}

QString SessionState::timeRemainingFormatted(const QDateTime &now) const {
    if (!plannedEndTime)
        return QStringLiteral("∞");
    // Past the planned end this reads "0:00" rather than a negative time.
    return minutesText(std::max(secondsBetween(now, *plannedEndTime), 0.0));
}

QString SessionState::elapsedFormatted(const QDateTime &now) const {
    return minutesText(secondsBetween(startTime, now));
}

bool SessionState::isTimeUp(const QDateTime &now) const {
    // A dive with no planned end never runs out of time.
    return plannedEndTime && now >= *plannedEndTime;
}

std::optional<double> SessionState::currentPeriodSeconds() const {
    if (!pomodoroConfig.isEnabled || !cycleStartTime)
        return std::nullopt;
    qint64 minutes = pomodoroConfig.workMinutes;
    // The break after the last cycle (currentCycle at or past totalCycles) is the long one; a work
    // period is always workMinutes long. Example: 25 work minutes gives 1500.0.
    if (isOnBreak)
        minutes =
            currentCycle >= pomodoroConfig.totalCycles ? pomodoroConfig.longBreakMinutes : pomodoroConfig.breakMinutes;
    return static_cast<double>(minutes) * 60.0;
}

std::optional<double> SessionState::cycleTimeRemaining(const QDateTime &now) const {
    const std::optional<double> length = currentPeriodSeconds();
    if (!length)
        return std::nullopt;
    return std::max(*length - secondsBetween(*cycleStartTime, now), 0.0);
}

QString SessionState::cycleTimeRemainingFormatted(const QDateTime &now) const {
    const std::optional<double> remaining = cycleTimeRemaining(now);
    // Without a running cycle this shows the whole dive's time left, or "∞" when the dive has no
    // planned end.
    return remaining ? minutesText(*remaining) : timeRemainingFormatted(now);
}

std::optional<double> SessionState::cycleProgress(const QDateTime &now) const {
    const std::optional<double> length = currentPeriodSeconds();
    if (!length)
        return std::nullopt;
    // A zero-length period is over as soon as it starts.
    if (*length <= 0)
        return 1.0;
    return std::min(secondsBetween(*cycleStartTime, now) / *length, 1.0);
}

QString SessionState::cycleLabel() const {
    if (isOnBreak)
        return currentCycle >= pomodoroConfig.totalCycles ? QStringLiteral("Long Break") : QStringLiteral("Break");
    // Example: the second of four cycles reads "Session 2/4".
    return QStringLiteral("Session %1/%2").arg(currentCycle).arg(pomodoroConfig.totalCycles);
}

} // namespace halvane

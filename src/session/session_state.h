#pragma once

#include "session/dive_mode.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace halvane {

struct PomodoroConfig {
    qint64 workMinutes = 0;
    qint64 breakMinutes = 0;
    qint64 longBreakMinutes = 0;
    qint64 totalCycles = 0;
    bool isEnabled = false;

    bool operator==(const PomodoroConfig &) const = default;
};

enum class DivePhase { surface, submerging, submerged, onBreak, surfacing };

// The one running dive. The timing members take the current instant so callers read the clock once per question.
struct SessionState {
    QUuid id;
    DiveMode mode;
    QString anchor;
    QDateTime startTime;
    std::optional<QDateTime> plannedEndTime;
    DivePhase phase = DivePhase::submerging;
    PomodoroConfig pomodoroConfig;
    qint64 currentCycle = 1;
    std::optional<QDateTime> cycleStartTime;
    bool isOnBreak = false;
    qint64 distractionAttempts = 0;
    QStringList blockedApps;
    QStringList blockedSites;

    bool operator==(const SessionState &other) const;

    std::optional<double> progress(const QDateTime &now) const;
    QString timeRemainingFormatted(const QDateTime &now) const;
    QString elapsedFormatted(const QDateTime &now) const;
    bool isTimeUp(const QDateTime &now) const;
    std::optional<double> cycleTimeRemaining(const QDateTime &now) const;
    QString cycleTimeRemainingFormatted(const QDateTime &now) const;
    std::optional<double> cycleProgress(const QDateTime &now) const;
    QString cycleLabel() const;

    // Length of the current work period or break in seconds; none unless pomodoro cycles run.
    std::optional<double> currentPeriodSeconds() const;
    // "%d:%02d" of whole minutes and seconds, minutes not wrapped into hours.
    static QString minutesText(double seconds);
};

} // namespace halvane

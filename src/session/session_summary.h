#pragma once

#include <QString>
#include <QStringList>

namespace halvane {

// What the summary screens show after a dive; built only by the dive engine's completion.
struct SessionSummary {
    double duration = 0; // seconds
    qint64 distractionsBlocked = 0;
    QStringList blockedApps;
    QStringList blockedSites;
    qint64 currentStreak = 0; // days
    QString anchor;
    qint64 driftCount = 0;
    qint64 stepsCompleted = 0;
    qint64 totalSteps = 0;
    qint64 tasksCompleted = 0;
    qint64 tasksTotal = 0;

    bool operator==(const SessionSummary &) const = default;

    // "25h 0m", "59m 59s", "45s": see halvane::formattedDuration.
    QString formattedDuration() const;
};

// Whole seconds (fraction dropped) as "Hh Mm" from an hour on, "Ss" below a minute, "Mm Ss" between. Negative,
// NaN and infinite values read "0s".
QString formattedDuration(double seconds);

} // namespace halvane

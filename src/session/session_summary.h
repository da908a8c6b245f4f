#pragma once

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
};

} // namespace halvane

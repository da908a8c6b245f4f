#pragma once

#include "session/completed_session.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>

#include <optional>

namespace halvane {

// The lifetime focus statistics. Targets are keyed lower-cased; days are the instants of local midnights.
struct FocusPatterns {
    QMap<QString, qint64> distractionAttempts;
    QMap<QString, QMap<QDateTime, qint64>> dailyAttempts;
    QMap<qint64, qint64> hourlyAttempts; // local hour 0..23
    QMap<QString, QStringList> avoidedTasks;
    QList<CompletedSession> completedSessions; // oldest first
    qint64 currentStreak = 0;
    qint64 longestStreak = 0;
    std::optional<QDateTime> lastSessionDate;
    qint64 totalFocusMinutes = 0;

    bool operator==(const FocusPatterns &) const = default;

    QJsonObject toJson() const;
    // Every key but lastSessionDate is required; any bad part fails the whole value.
    static std::optional<FocusPatterns> fromJson(const QJsonValue &json);
};

} // namespace halvane

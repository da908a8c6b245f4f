#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace halvane {

// One finished dive as the statistics keep it.
struct CompletedSession {
    QUuid id;
    QString anchor;
    double duration = 0; // seconds
    qint64 distractionAttempts = 0;
    QStringList blockedApps;
    QStringList blockedSites;
    QDateTime date;
    QUuid modeId;
    QString modeName;

    bool operator==(const CompletedSession &) const = default;

    QJsonObject toJson() const;
    // Every key is required; one missing or mistyped fails the whole record.
    static std::optional<CompletedSession> fromJson(const QJsonValue &json);
};

} // namespace halvane

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace halvane {

// The setup of one started dive, kept so the user can start the same dive again.
struct TaskHistoryEntry {
    QUuid id;
    QString task;
    QStringList allowedBundleIDs;
    QStringList blockedBundleIDs;
    QStringList blockedDomains;
    std::optional<QUuid> modeID;
    qint64 duration = 0; // minutes
    QDateTime timestamp;

    bool operator==(const TaskHistoryEntry &other) const = default;

    QJsonObject toJson() const;
    // Fails as a whole for a missing required key or a mistyped value; "modeID" may be missing or null.
    static std::optional<TaskHistoryEntry> fromJson(const QJsonValue &json);
};

} // namespace halvane

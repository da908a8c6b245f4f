/*
 * Converts one task-history entry to a JSON object and back; the reading side also renames old app
 * ids to their current form.
 */
#include "session/task_history_entry.h"

#include "platform/stored_json.h"
#include "session/legacy_app_ids.h"

#include <QJsonArray>

namespace halvane {

QJsonObject TaskHistoryEntry::toJson() const {
    QJsonObject json{
        {QStringLiteral("id"), stored::fromUuid(id)},
        {QStringLiteral("task"), task},
        {QStringLiteral("allowedBundleIDs"), QJsonArray::fromStringList(allowedBundleIDs)},
        {QStringLiteral("blockedBundleIDs"), QJsonArray::fromStringList(blockedBundleIDs)},
        {QStringLiteral("blockedDomains"), QJsonArray::fromStringList(blockedDomains)},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("timestamp"), stored::fromInstant(timestamp)},
    };
    // The key is left out entirely when no mode is set, which is the case fromJson reads back as
    // no mode.
    if (modeID)
        json.insert(QStringLiteral("modeID"), stored::fromUuid(*modeID));
    return json;
}

std::optional<TaskHistoryEntry> TaskHistoryEntry::fromJson(const QJsonValue &json) {
    stored::ObjectReader r(json);
    TaskHistoryEntry entry;
    entry.id = r.uuid(QStringLiteral("id"));
    entry.task = r.text(QStringLiteral("task"));
    // Lists of earlier versions may name apps by ids they no longer have.
    entry.allowedBundleIDs = LegacyAppIds::current(r.texts(QStringLiteral("allowedBundleIDs")));
    entry.blockedBundleIDs = LegacyAppIds::current(r.texts(QStringLiteral("blockedBundleIDs")));
    entry.blockedDomains = r.texts(QStringLiteral("blockedDomains"));
    entry.modeID = r.optionalUuid(QStringLiteral("modeID"));
    entry.duration = r.integer(QStringLiteral("duration"));
    entry.timestamp = r.instant(QStringLiteral("timestamp"));
    // The reader collects failures as it goes, so this one check covers every field read above.
    if (!r.ok())
        return std::nullopt;
    return entry;
}

} // namespace halvane

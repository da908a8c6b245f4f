/*
 * Converts one finished dive's statistics record to and from a flat JSON object. Ids and the date
 * go through stored's uuid and instant helpers, and the two name lists go as string arrays.
 * fromJson reads all nine fields through one ObjectReader and returns a record only when every
 * read succeeded.
 */
#include "session/completed_session.h"

#include "platform/stored_json.h"

#include <QJsonArray>

namespace halvane {

QJsonObject CompletedSession::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), stored::fromUuid(id)},
        {QStringLiteral("anchor"), anchor},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("distractionAttempts"), distractionAttempts},
        {QStringLiteral("blockedApps"), QJsonArray::fromStringList(blockedApps)},
        {QStringLiteral("blockedSites"), QJsonArray::fromStringList(blockedSites)},
        {QStringLiteral("date"), stored::fromInstant(date)},
        {QStringLiteral("modeId"), stored::fromUuid(modeId)},
        {QStringLiteral("modeName"), modeName},
    };
}

std::optional<CompletedSession> CompletedSession::fromJson(const QJsonValue &json) {
    stored::ObjectReader r(json);
    CompletedSession session;
    session.id = r.uuid(QStringLiteral("id"));
    session.anchor = r.text(QStringLiteral("anchor"));
    // Read as a real number of seconds, so fractions of a second survive the round trip.
    session.duration = r.real(QStringLiteral("duration"));
    session.distractionAttempts = r.integer(QStringLiteral("distractionAttempts"));
    session.blockedApps = r.texts(QStringLiteral("blockedApps"));
    session.blockedSites = r.texts(QStringLiteral("blockedSites"));
    session.date = r.instant(QStringLiteral("date"));
    session.modeId = r.uuid(QStringLiteral("modeId"));
    session.modeName = r.text(QStringLiteral("modeName"));
    // Fields are filled in even after a failed read; the partly read record is dropped here.
    if (!r.ok())
        return std::nullopt;
    return session;
}

} // namespace halvane

/*
 * Converts FocusPatterns to and from a JSON object through the stored helpers. toJson writes the
 * count maps keyed by text or integer, each target's daily map as an array of instant and count
 * pairs, and the session list. fromJson reads every field through one ObjectReader and checks ok()
 * once at the end, so a failure in any field discards the whole value.
 */
#include "session/focus_patterns.h"

#include "platform/stored_json.h"

#include <QJsonArray>

namespace halvane {

namespace {

// Shared by every count map, so all counts are encoded the same way.
QJsonValue count(qint64 n) {
    return QJsonValue(n);
}

QJsonValue day(const QDateTime &instant) {
    return QJsonValue(stored::fromInstant(instant));
}

QJsonValue dailyToJson(const QMap<QDateTime, qint64> &days) {
    // Written as pairs because JSON object keys must be text, while these keys are instants.
    return stored::fromPairArray(days, day, count);
}

std::optional<QMap<QDateTime, qint64>> dailyFromJson(const QJsonValue &json) {
    return stored::toPairArray<QDateTime, qint64>(json, stored::toInstant, stored::toInteger);
}

} // namespace

QJsonObject FocusPatterns::toJson() const {
    QJsonObject json{
        {QStringLiteral("distractionAttempts"), stored::fromTextMap(distractionAttempts, count)},
        {QStringLiteral("dailyAttempts"), stored::fromTextMap(dailyAttempts, dailyToJson)},
        {QStringLiteral("hourlyAttempts"), stored::fromIntegerMap(hourlyAttempts, count)},
        {QStringLiteral("avoidedTasks"),
         stored::fromTextMap(avoidedTasks, [](const QStringList &l) { return QJsonArray::fromStringList(l); })},
        {QStringLiteral("completedSessions"),
         stored::fromList(completedSessions, [](const CompletedSession &s) { return s.toJson(); })},
        {QStringLiteral("currentStreak"), currentStreak},
        {QStringLiteral("longestStreak"), longestStreak},
        {QStringLiteral("totalFocusMinutes"), totalFocusMinutes},
    };
    // Left out when there has been no session yet. fromJson reads it as optional, so its absence
    // comes back as nullopt.
    if (lastSessionDate)
        json.insert(QStringLiteral("lastSessionDate"), stored::fromInstant(*lastSessionDate));
    return json;
}

std::optional<FocusPatterns> FocusPatterns::fromJson(const QJsonValue &json) {
    stored::ObjectReader r(json);
    FocusPatterns p;
    p.distractionAttempts =
        r.field<QMap<QString, qint64>>(QStringLiteral("distractionAttempts"), [](const QJsonValue &v) {
            return stored::toTextMap<qint64>(v, stored::toInteger);
        });
    p.dailyAttempts =
        r.field<QMap<QString, QMap<QDateTime, qint64>>>(QStringLiteral("dailyAttempts"), [](const QJsonValue &v) {
            return stored::toTextMap<QMap<QDateTime, qint64>>(v, dailyFromJson);
        });
    p.hourlyAttempts = r.field<QMap<qint64, qint64>>(QStringLiteral("hourlyAttempts"), [](const QJsonValue &v) {
        return stored::toIntegerMap<qint64>(v, stored::toInteger);
    });
    p.avoidedTasks = r.field<QMap<QString, QStringList>>(QStringLiteral("avoidedTasks"), [](const QJsonValue &v) {
        return stored::toTextMap<QStringList>(v, stored::toTexts);
    });
    p.completedSessions =
        r.field<QList<CompletedSession>>(QStringLiteral("completedSessions"), [](const QJsonValue &v) {
            return stored::toList<CompletedSession>(v, CompletedSession::fromJson);
        });
    // There is no early return after a failed field. Only the single ok() check below decides.
    p.currentStreak = r.integer(QStringLiteral("currentStreak"));
    p.longestStreak = r.integer(QStringLiteral("longestStreak"));
    p.lastSessionDate = r.optionalInstant(QStringLiteral("lastSessionDate"));
    p.totalFocusMinutes = r.integer(QStringLiteral("totalFocusMinutes"));
    // One check covers every field read above, so a partly read value is never returned.
    if (!r.ok())
        return std::nullopt;
    return p;
}

} // namespace halvane

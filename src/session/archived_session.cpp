#include "session/archived_session.h"

#include "platform/stored_json.h"

namespace halvane {

QJsonObject ArchivedSession::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), stored::fromUuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("date"), stored::fromInstant(date)},
        {QStringLiteral("tasks"), stored::fromList(tasks, [](const TaskItem &t) { return t.toJson(); })},
    };
}

std::optional<ArchivedSession> ArchivedSession::fromJson(const QJsonValue &json) {
    stored::ObjectReader r(json);
    ArchivedSession session;
    session.id = r.uuid(QStringLiteral("id"));
    session.name = r.text(QStringLiteral("name"));
    session.date = r.instant(QStringLiteral("date"));
    session.tasks = r.field<QList<TaskItem>>(
        QStringLiteral("tasks"), [](const QJsonValue &v) { return stored::toList<TaskItem>(v, &TaskItem::fromJson); });
    if (!r.ok())
        return std::nullopt;
    return session;
}

} // namespace halvane

#include "session/task_item.h"

#include "platform/stored_json.h"

namespace halvane {

QJsonObject SubTask::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), stored::fromUuid(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("isCompleted"), isCompleted},
    };
}

std::optional<SubTask> SubTask::fromJson(const QJsonValue &json) {
    stored::ObjectReader r(json);
    SubTask subtask;
    subtask.id = r.uuid(QStringLiteral("id"));
    subtask.title = r.text(QStringLiteral("title"));
    subtask.isCompleted = r.boolean(QStringLiteral("isCompleted"));
    if (!r.ok())
        return std::nullopt;
    return subtask;
}

QJsonObject TaskItem::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), stored::fromUuid(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("isCompleted"), isCompleted},
        {QStringLiteral("subtasks"), stored::fromList(subtasks, [](const SubTask &s) { return s.toJson(); })},
        {QStringLiteral("isExpanded"), isExpanded},
    };
}

std::optional<TaskItem> TaskItem::fromJson(const QJsonValue &json) {
    stored::ObjectReader r(json);
    TaskItem task;
    task.id = r.uuid(QStringLiteral("id"));
    task.title = r.text(QStringLiteral("title"));
    task.isCompleted = r.boolean(QStringLiteral("isCompleted"));
    task.subtasks = r.field<QList<SubTask>>(
        QStringLiteral("subtasks"), [](const QJsonValue &v) { return stored::toList<SubTask>(v, &SubTask::fromJson); });
    task.isExpanded = r.boolean(QStringLiteral("isExpanded"));
    if (!r.ok())
        return std::nullopt;
    return task;
}

qint64 totalCount(const QList<TaskItem> &tasks) {
    qint64 total = 0;
    for (const TaskItem &task : tasks)
        total += task.subtasks.isEmpty() ? 1 : task.subtasks.size();
    return total;
}

qint64 completedCount(const QList<TaskItem> &tasks) {
    qint64 completed = 0;
    for (const TaskItem &task : tasks) {
        if (task.subtasks.isEmpty()) {
            completed += task.isCompleted ? 1 : 0;
            continue;
        }
        for (const SubTask &subtask : task.subtasks)
            completed += subtask.isCompleted ? 1 : 0;
    }
    return completed;
}

} // namespace halvane

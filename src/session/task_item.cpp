/*
 * Reads and writes checklist tasks and their subtasks as JSON, and counts a checklist's items. The
 * write and read methods stream JSON text directly, keyed through the field tables below. toJson
 * and fromJson reuse them by going through a JSON text, so both paths share one format. The
 * counting functions treat a task with subtasks as the sum of its subtasks.
 */
#include "session/task_item.h"

#include "platform/stored_json.h"

namespace halvane {

namespace {

// The enum values index kSubTaskKeys, so the enum and the array must list the fields in the same
// order; the Count value is the array size, not a key.
enum SubTaskField { SubTaskId, SubTaskTitle, SubTaskCompleted, SubTaskFieldCount };
constexpr std::array<QLatin1StringView, SubTaskFieldCount> kSubTaskKeys{
    QLatin1StringView("id"), QLatin1StringView("title"), QLatin1StringView("isCompleted")};

enum TaskField { TaskId, TaskTitle, TaskCompleted, TaskSubtasks, TaskExpanded, TaskFieldCount };
constexpr std::array<QLatin1StringView, TaskFieldCount> kTaskKeys{
    QLatin1StringView("id"), QLatin1StringView("title"), QLatin1StringView("isCompleted"),
    QLatin1StringView("subtasks"), QLatin1StringView("isExpanded")};

// When the reader yields no boolean, the field gets false.
bool readBoolean(stored::JsonReader &reader) {
    return reader.boolean().value_or(false);
}

} // namespace

QJsonObject SubTask::toJson() const {
    return stored::toJsonObject([this](stored::JsonWriter &writer) { write(writer); });
}

std::optional<SubTask> SubTask::fromJson(const QJsonValue &json) {
    // The value is turned into text and read back through read(), so this path and the archive
    // path accept exactly the same input.
    return stored::fromText<SubTask>(stored::toBytes(json), &SubTask::read);
}

void SubTask::write(stored::JsonWriter &writer) const {
    writer.beginObject();
    writer.key(kSubTaskKeys[SubTaskId]);
    stored::writeUuid(writer, id);
    writer.key(kSubTaskKeys[SubTaskTitle]);
    writer.text(title);
    writer.key(kSubTaskKeys[SubTaskCompleted]);
    writer.boolean(isCompleted);
    writer.endObject();
}

SubTask SubTask::read(stored::JsonReader &reader) {
    SubTask subtask;
    // readObject calls back with the index of each key it finds in kSubTaskKeys; the cases mirror
    // the enum one for one.
    stored::readObject(reader, kSubTaskKeys, [&](std::size_t field) {
        switch (field) {
        case SubTaskId:
            subtask.id = stored::readUuid(reader);
            break;
        case SubTaskTitle:
            subtask.title = stored::readText(reader);
            break;
        case SubTaskCompleted:
            subtask.isCompleted = readBoolean(reader);
            break;
        }
    });
    return subtask;
}

QJsonObject TaskItem::toJson() const {
    return stored::toJsonObject([this](stored::JsonWriter &writer) { write(writer); });
}

std::optional<TaskItem> TaskItem::fromJson(const QJsonValue &json) {
    return stored::fromText<TaskItem>(stored::toBytes(json), &TaskItem::read);
}

void TaskItem::write(stored::JsonWriter &writer) const {
    writer.beginObject();
    writer.key(kTaskKeys[TaskId]);
    stored::writeUuid(writer, id);
    writer.key(kTaskKeys[TaskTitle]);
    writer.text(title);
    writer.key(kTaskKeys[TaskCompleted]);
    writer.boolean(isCompleted);
    writer.key(kTaskKeys[TaskSubtasks]);
    // Subtasks are nested inline as a JSON array, which is how one bad subtask can reject the
    // whole task when it is read.
    stored::writeList(writer, subtasks, [](stored::JsonWriter &w, const SubTask &subtask) { subtask.write(w); });
    writer.key(kTaskKeys[TaskExpanded]);
    writer.boolean(isExpanded);
    writer.endObject();
}

TaskItem TaskItem::read(stored::JsonReader &reader) {
    TaskItem task;
    stored::readObject(reader, kTaskKeys, [&](std::size_t field) {
        switch (field) {
        case TaskId:
            task.id = stored::readUuid(reader);
            break;
        case TaskTitle:
            task.title = stored::readText(reader);
            break;
        case TaskCompleted:
            task.isCompleted = readBoolean(reader);
            break;
        case TaskSubtasks:
            task.subtasks = stored::readList<SubTask>(reader, &SubTask::read);
            break;
        case TaskExpanded:
            task.isExpanded = readBoolean(reader);
            break;
        }
    });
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

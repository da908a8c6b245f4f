#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace halvane {

namespace stored {
class JsonReader;
class JsonWriter;
} // namespace stored

// One line under a checklist task.
struct SubTask {
    QUuid id = QUuid::createUuid();
    QString title;
    bool isCompleted = false;

    bool operator==(const SubTask &) const = default;

    QJsonObject toJson() const;
    // Every key is required; any missing or mistyped one rejects the subtask.
    static std::optional<SubTask> fromJson(const QJsonValue &json);
    // The same, straight to and from JSON text (a big archive is saved often); a subtask that cannot be read fails
    // the reader.
    void write(stored::JsonWriter &writer) const;
    static SubTask read(stored::JsonReader &reader);
};

// One task of a dive's checklist. `isExpanded` belongs to the task so it travels into the archive.
struct TaskItem {
    QUuid id = QUuid::createUuid();
    QString title;
    bool isCompleted = false;
    QList<SubTask> subtasks;
    bool isExpanded = false;

    bool operator==(const TaskItem &) const = default;

    QJsonObject toJson() const;
    // Every key is required, in the task and in each subtask; one bad subtask rejects the task.
    static std::optional<TaskItem> fromJson(const QJsonValue &json);
    void write(stored::JsonWriter &writer) const;
    static TaskItem read(stored::JsonReader &reader);
};

// The two counts of a checklist. A task with subtasks counts through its subtasks only, its own flag ignored.
qint64 totalCount(const QList<TaskItem> &tasks);
qint64 completedCount(const QList<TaskItem> &tasks);

} // namespace halvane

#pragma once

#include "session/task_item.h"

#include <QStringList>

namespace halvane::test {

// Checklist values for tests and gallery shots.
inline TaskItem task(QString title, bool done = false, QList<SubTask> subtasks = {}, bool expanded = false) {
    TaskItem t;
    t.title = std::move(title);
    t.isCompleted = done;
    t.subtasks = std::move(subtasks);
    t.isExpanded = expanded;
    return t;
}

inline SubTask sub(QString title, bool done = false) {
    SubTask s;
    s.title = std::move(title);
    s.isCompleted = done;
    return s;
}

inline QStringList titles(const QList<TaskItem> &tasks) {
    QStringList out;
    for (const TaskItem &t : tasks)
        out << t.title;
    return out;
}

} // namespace halvane::test

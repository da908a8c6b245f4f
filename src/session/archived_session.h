#pragma once

#include "session/task_item.h"

#include <QDateTime>

namespace halvane {

// A past dive's checklist as kept in the archive.
struct ArchivedSession {
    QUuid id; // the dive's id, or a fresh one when the checklist had no dive
    QString name;
    QDateTime date; // when it was archived
    QList<TaskItem> tasks;

    bool operator==(const ArchivedSession &) const = default;

    qint64 completedCount() const { return halvane::completedCount(tasks); }
    qint64 totalCount() const { return halvane::totalCount(tasks); }

    QJsonObject toJson() const;
    // Every key is required here and in every task; one bad task rejects the session.
    static std::optional<ArchivedSession> fromJson(const QJsonValue &json);
    // The same, straight to and from JSON text: the archive holds up to ten checklists and is saved whole.
    void write(stored::JsonWriter &writer) const;
    static ArchivedSession read(stored::JsonReader &reader);
};

} // namespace halvane

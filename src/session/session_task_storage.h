#pragma once

#include "platform/shared_instance.h"

#include "session/archived_session.h"
#include "session/task_item.h"

#include <QObject>

#include <optional>

namespace halvane {

class Clock;
class UserDefaults;

// The checklist of the dive under way (in memory only) and the archive of past dives' checklists (stored).
class SessionTaskStorage : public QObject, public SharedInstance<SessionTaskStorage> {
    Q_OBJECT
    Q_PROPERTY(QList<halvane::TaskItem> tasks READ tasks WRITE setTasks NOTIFY tasksChanged)
    Q_PROPERTY(QList<halvane::ArchivedSession> archivedSessions READ archivedSessions NOTIFY archivedSessionsChanged)
    Q_PROPERTY(std::optional<QUuid> selectedTabId READ selectedTabId WRITE setSelectedTabId NOTIFY selectedTabIdChanged)
    Q_PROPERTY(qint64 completedCount READ completedCount NOTIFY tasksChanged)
    Q_PROPERTY(qint64 totalCount READ totalCount NOTIFY tasksChanged)

public:
    static inline const QString archiveKey = QStringLiteral("halvane.archivedSessions");
    static constexpr qsizetype maxArchivedSessions = 10;
    static inline const QString defaultSessionName = QStringLiteral("Focus Session");

    // Loads the archive.
    SessionTaskStorage(UserDefaults &defaults, const Clock &clock, QObject *parent = nullptr);

    const QList<TaskItem> &tasks() const { return m_tasks; }
    // Views edit the current checklist by writing it back whole.
    void setTasks(QList<TaskItem> tasks);

    const QList<ArchivedSession> &archivedSessions() const { return m_archivedSessions; }

    // None shows the current checklist; otherwise the id of an archived session.
    std::optional<QUuid> selectedTabId() const { return m_selectedTabId; }
    void setSelectedTabId(std::optional<QUuid> id);

    std::optional<QUuid> currentSessionId() const { return m_currentSessionId; }
    QString currentSessionName() const { return m_currentSessionName; }

    qint64 completedCount() const { return halvane::completedCount(m_tasks); }
    qint64 totalCount() const { return halvane::totalCount(m_tasks); }

    // Ties the current checklist to a dive. A checklist bound to another dive is filed away first; one planned while
    // no dive ran becomes this dive's.
    void startSession(std::optional<QUuid> sessionId, std::optional<QString> name);
    // Files a non-empty checklist at the front of the archive and starts an empty, unbound one.
    void archiveCurrentSession();
    void deleteArchivedSession(const QUuid &id);
    // Into the archived session `targetId`, or into the current checklist when none.
    void mergeSession(const QUuid &sourceId, std::optional<QUuid> targetId);

    void loadArchive();
    void saveArchive();

Q_SIGNALS:
    void tasksChanged();
    void archivedSessionsChanged();
    void selectedTabIdChanged();

private:
    void setArchivedSessions(QList<ArchivedSession> sessions);
    qsizetype indexOfArchived(const QUuid &id) const;

    UserDefaults &m_defaults;
    const Clock &m_clock;

    QList<TaskItem> m_tasks;
    QList<ArchivedSession> m_archivedSessions;
    std::optional<QUuid> m_selectedTabId;
    std::optional<QUuid> m_currentSessionId;
    QString m_currentSessionName = defaultSessionName;
};

} // namespace halvane

#include "session/session_task_storage.h"

#include "platform/clock.h"
#include "platform/stored_json.h"
#include "platform/user_defaults.h"

namespace halvane {

namespace {

std::optional<QList<ArchivedSession>> decodeArchive(const QByteArray &text) {
    // All or nothing: one bad object anywhere rejects the whole archive.
    return stored::fromText<QList<ArchivedSession>>(text, [](stored::JsonReader &reader) {
        return stored::readList<ArchivedSession>(reader, &ArchivedSession::read);
    });
}

// Ten checklists of a thousand tasks come to some 2 MB; a first guess that saves regrowing for the usual few.
constexpr qsizetype kExpectedArchiveSize = 64 * 1024;

} // namespace

SessionTaskStorage::SessionTaskStorage(UserDefaults &defaults, const Clock &clock, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_clock(clock) {
    loadArchive();
}

void SessionTaskStorage::setTasks(QList<TaskItem> tasks) {
    if (tasks == m_tasks)
        return;
    m_tasks = std::move(tasks);
    Q_EMIT tasksChanged();
}

void SessionTaskStorage::setSelectedTabId(std::optional<QUuid> id) {
    if (id == m_selectedTabId)
        return;
    m_selectedTabId = id;
    Q_EMIT selectedTabIdChanged();
}

void SessionTaskStorage::setArchivedSessions(QList<ArchivedSession> sessions) {
    if (sessions == m_archivedSessions)
        return;
    m_archivedSessions = std::move(sessions);
    Q_EMIT archivedSessionsChanged();
}

qsizetype SessionTaskStorage::indexOfArchived(const QUuid &id) const {
    for (qsizetype i = 0; i < m_archivedSessions.size(); ++i) {
        if (m_archivedSessions.at(i).id == id)
            return i;
    }
    return -1;
}

void SessionTaskStorage::startSession(std::optional<QUuid> sessionId, std::optional<QString> name) {
    if (sessionId == m_currentSessionId)
        return;
    // Tasks planned while no dive ran are that dive's checklist once it starts, not a past session's.
    const bool planned = sessionId && !m_currentSessionId;
    if (!planned)
        archiveCurrentSession();
    m_currentSessionId = sessionId;
    m_currentSessionName = name.value_or(defaultSessionName);
    if (!planned)
        setTasks({});
    setSelectedTabId(std::nullopt);
}

void SessionTaskStorage::archiveCurrentSession() {
    if (m_tasks.isEmpty())
        return;
    const QUuid id = m_currentSessionId.value_or(QUuid::createUuid());
    if (indexOfArchived(id) >= 0)
        return;

    QList<ArchivedSession> sessions = m_archivedSessions;
    sessions.prepend(ArchivedSession{id, m_currentSessionName, m_clock.now(), m_tasks});
    if (sessions.size() > maxArchivedSessions)
        sessions.resize(maxArchivedSessions);
    setArchivedSessions(std::move(sessions));
    saveArchive();
    // A selected checklist that was trimmed away would leave the window on a tab that no longer exists.
    if (m_selectedTabId && indexOfArchived(*m_selectedTabId) < 0)
        setSelectedTabId(std::nullopt);

    // The empty, unbound checklist that follows belongs to no dive: it must not carry the archived dive's name.
    m_currentSessionId.reset();
    m_currentSessionName = defaultSessionName;
    setTasks({});
}

void SessionTaskStorage::deleteArchivedSession(const QUuid &id) {
    QList<ArchivedSession> sessions = m_archivedSessions;
    sessions.removeIf([&](const ArchivedSession &s) { return s.id == id; });
    setArchivedSessions(std::move(sessions));
    saveArchive();
    if (m_selectedTabId == id)
        setSelectedTabId(std::nullopt);
}

void SessionTaskStorage::mergeSession(const QUuid &sourceId, std::optional<QUuid> targetId) {
    // Merging a checklist into itself would remove it right after doubling it: refuse rather than lose it.
    if (targetId == sourceId)
        return;
    const qsizetype source = indexOfArchived(sourceId);
    if (source < 0)
        return;

    QList<ArchivedSession> sessions = m_archivedSessions;
    if (!targetId) {
        QList<TaskItem> tasks = m_tasks;
        for (TaskItem copy : sessions.at(source).tasks) {
            copy.id = QUuid::createUuid();
            for (SubTask &subtask : copy.subtasks)
                subtask.id = QUuid::createUuid();
            tasks.append(std::move(copy));
        }
        sessions.removeAt(source);
        setTasks(std::move(tasks));
    } else {
        const qsizetype target = indexOfArchived(*targetId);
        if (target < 0)
            return;
        sessions[target].tasks.append(sessions.at(source).tasks);
        sessions.removeAt(source);
    }
    setArchivedSessions(std::move(sessions));
    saveArchive();

    if (m_selectedTabId == sourceId)
        setSelectedTabId(targetId);
}

void SessionTaskStorage::loadArchive() {
    // Unreadable stored bytes are kept aside by stored::load, so a later save cannot destroy them.
    if (std::optional<QList<ArchivedSession>> sessions =
            stored::loadFromText<QList<ArchivedSession>>(m_defaults, archiveKey, decodeArchive))
        setArchivedSessions(std::move(*sessions));
}

void SessionTaskStorage::saveArchive() {
    // Encoded when it is written out (off the main thread) or read back: the copy costs nothing now, while the text of
    // a thousand archived tasks stalled surfacing. A session that cannot be written (a date beyond what JSON holds)
    // leaves the stored archive as it was.
    m_defaults.setDataLater(archiveKey, [sessions = m_archivedSessions] {
        return stored::toText(
            [&sessions](stored::JsonWriter &writer) {
                stored::writeList(writer, sessions,
                                  [](stored::JsonWriter &w, const ArchivedSession &session) { session.write(w); });
            },
            kExpectedArchiveSize);
    });
}

} // namespace halvane

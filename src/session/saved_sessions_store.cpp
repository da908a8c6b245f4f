#include "session/saved_sessions_store.h"

#include "platform/stored_json.h"

namespace halvane {

std::optional<QList<DiveMode>> SavedSessionsStore::load() const {
    return stored::loadList<DiveMode>(m_defaults, storageKey());
}

void SavedSessionsStore::append(const DiveMode &mode) {
    // An unreadable stored list has been kept aside by load(), so starting over from it loses nothing.
    QList<DiveMode> sessions = loadSavedSessions();
    sessions.append(mode);
    save(sessions);
}

QList<DiveMode> SavedSessionsStore::removeAll(const QUuid &id) {
    QList<DiveMode> sessions = loadSavedSessions();
    sessions.removeIf([&id](const DiveMode &mode) { return mode.id == id; });
    save(sessions);
    return sessions;
}

void SavedSessionsStore::save(const QList<DiveMode> &sessions) {
    stored::saveList(m_defaults, storageKey(), sessions);
}

} // namespace halvane

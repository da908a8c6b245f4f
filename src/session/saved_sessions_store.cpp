/*
 * Reads and writes the user's saved dive modes as one stored list. load remembers the exact stored
 * value it last failed to read, so that same value is not decoded again. save refuses bytes that
 * do not decode back to the same number of modes, and removeAll then returns the list still
 * stored.
 */
#include "session/saved_sessions_store.h"

#include "platform/log.h"
#include "platform/stored_json.h"

namespace halvane {

std::optional<QList<DiveMode>> SavedSessionsStore::load() const {
    const std::optional<UserDefaults::Value> current = m_defaults.value(storageKey());
    // The stored value equals the last one that failed, so the decode is skipped and the call
    // fails again.
    if (current && m_reportedUnreadable && *current == *m_reportedUnreadable)
        return std::nullopt;
    std::optional<QList<DiveMode>> sessions = stored::loadList<DiveMode>(m_defaults, storageKey());
    if (sessions)
        m_reportedUnreadable.reset();
    else if (current)
        m_reportedUnreadable = current;
    return sessions;
}

bool SavedSessionsStore::append(const DiveMode &mode) {
    // An unreadable stored list has been kept aside by load(), so starting over from it loses nothing.
    QList<DiveMode> sessions = loadSavedSessions();
    sessions.append(mode);
    return save(sessions);
}

QList<DiveMode> SavedSessionsStore::removeAll(const QUuid &id) {
    const QList<DiveMode> stored = loadSavedSessions();
    QList<DiveMode> sessions = stored;
    sessions.removeIf([&id](const DiveMode &mode) { return mode.id == id; });
    // When the save fails, the caller gets the list as it is still stored, with the mode not
    // removed.
    return save(sessions) ? sessions : stored;
}

bool SavedSessionsStore::save(const QList<DiveMode> &sessions) {
    const std::optional<QByteArray> bytes = encode(sessions);
    if (!bytes) {
        Log::line(QStringLiteral("❌ Could not encode the saved sessions; nothing was stored"));
        return false;
    }
    m_defaults.setValue(storageKey(), *bytes);
    return true;
}

std::optional<QByteArray> SavedSessionsStore::encode(const QList<DiveMode> &sessions) {
    const QJsonArray json = stored::fromList(sessions, [](const DiveMode &mode) { return mode.toJson(); });
    QByteArray bytes = stored::toBytes(json);
    // A list that does not read back whole would be lost (or set aside) by the next reader.
    const std::optional<QJsonValue> parsed = stored::parse(bytes);
    if (!parsed)
        return std::nullopt;
    const std::optional<QList<DiveMode>> back = stored::toList<DiveMode>(*parsed, &DiveMode::fromJson);
    // A decode that yields a different number of modes than were written counts as a failure too.
    if (!back || back->size() != sessions.size())
        return std::nullopt;
    return bytes;
}

} // namespace halvane

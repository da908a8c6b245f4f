#pragma once

#include "platform/shared_instance.h"
#include "platform/user_defaults.h"

#include "session/dive_mode.h"

#include <QList>

#include <optional>

namespace halvane {

// Reusable custom dives, oldest first, kept whole under "savedCustomSessions".
class SavedSessionsStore : public SharedInstance<SavedSessionsStore> {
public:
    static QString storageKey() { return QStringLiteral("savedCustomSessions"); }

    explicit SavedSessionsStore(UserDefaults &defaults) : m_defaults(defaults) {}

    // nullopt when nothing is stored or the stored list cannot be read as a whole (screens that keep their list).
    // An unreadable value is kept aside and logged once per store: reading the same value again stays silent.
    std::optional<QList<DiveMode>> load() const;
    // The same, with nothing readable counting as an empty list.
    QList<DiveMode> loadSavedSessions() const { return load().value_or(QList<DiveMode>{}); }

    // Reads the stored list afresh and adds `mode` at its end, so sessions saved from another window survive.
    // False, with a log line and the stored value untouched, when the new list cannot be encoded.
    bool append(const DiveMode &mode);
    // Reads the stored list afresh, removes every session with `id` and writes the rest back, so a session saved
    // from another window since the caller last read the list is kept. Returns the list as it now stands (the
    // re-read list, unchanged, when the result could not be stored).
    QList<DiveMode> removeAll(const QUuid &id);
    bool save(const QList<DiveMode> &sessions);

    // The encoded list, or nullopt when it would not read back as the same sessions.
    static std::optional<QByteArray> encode(const QList<DiveMode> &sessions);

private:
    UserDefaults &m_defaults;
    // The unreadable value already reported, so a screen that reads on every appearance logs it only once.
    mutable std::optional<UserDefaults::Value> m_reportedUnreadable;
};

} // namespace halvane

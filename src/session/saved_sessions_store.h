#pragma once

#include "platform/shared_instance.h"

#include "session/dive_mode.h"

#include <QList>

namespace halvane {

class UserDefaults;

// Reusable custom dives, oldest first, kept whole under "savedCustomSessions".
class SavedSessionsStore : public SharedInstance<SavedSessionsStore> {
public:
    static QString storageKey() { return QStringLiteral("savedCustomSessions"); }

    explicit SavedSessionsStore(UserDefaults &defaults) : m_defaults(defaults) {}

    // nullopt when nothing is stored or the stored list cannot be read as a whole (screens that keep their list).
    std::optional<QList<DiveMode>> load() const;
    // The same, with nothing readable counting as an empty list.
    QList<DiveMode> loadSavedSessions() const { return load().value_or(QList<DiveMode>{}); }

    // Reads the stored list afresh and adds `mode` at its end, so sessions saved from another window survive.
    void append(const DiveMode &mode);
    // Reads the stored list afresh, removes every session with `id` and writes the rest back, so a session saved
    // from another window since the caller last read the list is kept. Returns the list as stored.
    QList<DiveMode> removeAll(const QUuid &id);
    void save(const QList<DiveMode> &sessions);

private:
    UserDefaults &m_defaults;
};

} // namespace halvane

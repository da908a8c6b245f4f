/*
 * Holds the setup's always-allowed ids as an in-memory set and moves them to and from the settings
 * under storageKey(). The constructor loads at once. setAlwaysAllowedBundleIDs changes only memory
 * and emits the change signal. saveAllowedApps writes the set back as a sorted string list.
 */
#include "session/always_allowed_apps_storage.h"

#include "platform/log.h"
#include "platform/stored_json.h"
#include "platform/user_defaults.h"

#include <QStringList>

namespace halvane {

AlwaysAllowedAppsStorage::AlwaysAllowedAppsStorage(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults) {
    loadAllowedApps();
}

void AlwaysAllowedAppsStorage::setAlwaysAllowedBundleIDs(QSet<QString> ids) {
    m_ids = std::move(ids);
    Q_EMIT alwaysAllowedBundleIDsChanged();
}

void AlwaysAllowedAppsStorage::loadAllowedApps() {
    const std::optional<QStringList> stored = stored::loadTexts(m_defaults, storageKey());
    // When nothing usable is stored, the current set is kept and no signal is sent.
    if (!stored)
        return;
    // Turning the list into a set drops repeated ids, so the logged count can be smaller than the
    // stored list.
    setAlwaysAllowedBundleIDs(QSet<QString>(stored->cbegin(), stored->cend()));
    Log::line(QStringLiteral("📱 Loaded %1 always-allowed apps").arg(m_ids.size()));
}

void AlwaysAllowedAppsStorage::saveAllowedApps() {
    QStringList ids(m_ids.cbegin(), m_ids.cend());
    // Any order will do; a sorted one keeps the settings file stable between saves.
    ids.sort();
    m_defaults.setValue(storageKey(), ids);
    Log::line(QStringLiteral("💾 Saved %1 always-allowed apps").arg(ids.size()));
}

} // namespace halvane

#pragma once

#include "platform/shared_instance.h"

#include <QObject>
#include <QSet>
#include <QString>

namespace halvane {

class UserDefaults;

// Bundle identifiers the user allows in every analysed dive, kept as a string list under "alwaysAllowedBundleIDs".
class AlwaysAllowedAppsStorage : public QObject, public SharedInstance<AlwaysAllowedAppsStorage> {
    Q_OBJECT
    Q_PROPERTY(QSet<QString> alwaysAllowedBundleIDs READ alwaysAllowedBundleIDs WRITE setAlwaysAllowedBundleIDs NOTIFY
                   alwaysAllowedBundleIDsChanged)
public:
    static QString storageKey() { return QStringLiteral("alwaysAllowedBundleIDs"); }

    // Loads the stored set at once.
    explicit AlwaysAllowedAppsStorage(UserDefaults &defaults, QObject *parent = nullptr);

    const QSet<QString> &alwaysAllowedBundleIDs() const { return m_ids; }
    // The settings this store keeps its set in, where the other always-allowed sources live too.
    UserDefaults &defaults() const { return m_defaults; }
    // Replaces the whole set; nothing is stored until saveAllowedApps().
    void setAlwaysAllowedBundleIDs(QSet<QString> ids);

    void loadAllowedApps();
    void saveAllowedApps();

Q_SIGNALS:
    void alwaysAllowedBundleIDsChanged();

private:
    UserDefaults &m_defaults;
    QSet<QString> m_ids;
};

} // namespace halvane

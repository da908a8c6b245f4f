#pragma once

#include <QString>
#include <QStringList>

namespace halvane {

class UserDefaults;

// Lists stored by earlier versions name a few apps by the identifiers of another system. They still load: each such
// id reads as the app that stands for it here.
class LegacyAppIds {
public:
    // Today's id for an id an earlier version stored; any other id as it is. The file manager's and the settings'
    // earlier ids name no one app, so they stay as they are here (see mapped()).
    static QString current(const QString &storedId);
    // Each id mapped by current(), in order.
    static QStringList current(const QStringList &storedIds);
    // As above, and the file manager's and the settings' earlier ids replaced by this desktop's own (kept as they are
    // where the desktop has none).
    static QStringList mapped(const QStringList &storedIds, const QStringList &fileManagers,
                              const QStringList &settings);
    // Whether either always-allowed list holds an id of an earlier version (so the desktop need not be read else).
    static bool holdsLegacyIds(const UserDefaults &defaults);
    // Rewrites the two always-allowed lists ("alwaysAllowedBundleIDs", "alwaysAllowedApps") where they hold earlier
    // ids, so the blocker, the setup and Settings all see today's; lists without such ids are left untouched.
    static void migrateAllowedLists(UserDefaults &defaults, const QStringList &fileManagers,
                                    const QStringList &settings);
};

} // namespace halvane

#pragma once

#include "backend/installed_app.h"
#include "platform/login_items.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace halvane {

class Workspace;

// The applications a user can allow or block: the running regular ones and those installed as desktop entries
// (XDG data dirs and Flatpak exports), each with a category guessed from its name and bundle identifier; and the
// installed applications that start at login. Stateless: every call reads the system afresh. Main thread only.
class AppInventory {
public:
    AppInventory(Workspace &workspace, LoginItems &loginItems, QStringList applicationDirs = defaultApplicationDirs());

    static AppInventory *shared() { return s_shared; }
    static void setShared(AppInventory *inventory) { s_shared = inventory; }

    static QString categorizeApp(const QString &appId, const QString &name);
    QList<InstalledApp> getRunningApps();
    QList<InstalledApp> scanInstalledApps() const;
    QList<InstalledApp> getInstalledApps();
    // The installed applications that start at login: each login item matched to one by its desktop file id
    // first, then by name; then the known utilities that run now.
    QList<InstalledApp> detectLoginItemApps();

    // Read in this order: the user's applications dir, the system ones, then the user's and the system's Flatpak
    // exports. An entry in an earlier dir hides one with the same file name in a later dir.
    static QStringList defaultApplicationDirs();
    static const QStringList &knownBackgroundUtilities();

private:
    Workspace &m_workspace;
    LoginItems &m_loginItems;
    QStringList m_applicationDirs;
    static inline AppInventory *s_shared = nullptr;
};

} // namespace halvane

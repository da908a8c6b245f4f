#pragma once

#include "backend/installed_app.h"
#include "platform/linux/autostart_entries.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace halvane {

class ScriptRunner;
class Workspace;

// The applications a user can allow or block: the running regular ones and those installed as desktop entries
// (XDG data dirs and Flatpak exports), each with a category guessed from its name and bundle identifier; and the
// installed applications that start at login. Stateless: every call reads the system afresh. Main thread only.
class AppInventory {
public:
    AppInventory(Workspace &workspace, ScriptRunner &scripts, QStringList applicationDirs = defaultApplicationDirs());

    static AppInventory *shared() { return s_shared; }
    static void setShared(AppInventory *inventory) { s_shared = inventory; }

    static QString categorizeApp(const QString &bundleIdentifier, const QString &name);
    QList<InstalledApp> getRunningApps();
    QList<InstalledApp> scanInstalledApps() const;
    QList<InstalledApp> getInstalledApps();
    QList<InstalledApp> detectLoginItemApps();

    // Where the login items come from when they can be read directly (the XDG autostart entries): each is matched to
    // an installed application by its desktop file id first, then by name. Without a source the login items are
    // the names the System Events query answers, matched by name.
    using LoginItemSource = std::function<QList<AutostartEntries::Entry>()>;
    void setLoginItemSource(LoginItemSource source) { m_loginItemSource = std::move(source); }

    // Read in this order: the user's applications dir, the system ones, then the user's and the system's Flatpak
    // exports. An entry in an earlier dir hides one with the same file name in a later dir.
    static QStringList defaultApplicationDirs();
    static const QStringList &knownBackgroundUtilities();
    static QString loginItemsScript();

private:
    QStringList loginItemNames();

    Workspace &m_workspace;
    ScriptRunner &m_scripts;
    QStringList m_applicationDirs;
    LoginItemSource m_loginItemSource;
    static inline AppInventory *s_shared = nullptr;
};

} // namespace halvane

#pragma once

#include "backend/installed_app.h"
#include "platform/login_items.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace halvane {

class Workspace;

// The applications a user can allow or block: the running regular ones and those installed as desktop entries
// (XDG data dirs and Flatpak exports), each with its category: what its desktop entry's menu categories say it is,
// else a guess from its name and bundle identifier; and the installed applications that start at login. Stateless:
// every call reads the system afresh. Main thread only.
class AppInventory {
public:
    AppInventory(Workspace &workspace, LoginItems &loginItems, QStringList applicationDirs = defaultApplicationDirs());

    static AppInventory *shared() { return s_shared; }
    static void setShared(AppInventory *inventory) { s_shared = inventory; }

    // The one place an app's category is decided: the first row of desktopCategoryTable() that the entry's
    // categories name, else the name-and-id keywords, else "productivity".
    static QString categorizeApp(const QString &appId, const QString &name, const QStringList &desktopCategories = {});
    // Freedesktop menu category -> category, most specific first ("Game" before "Utility", "Chat" before "Office").
    static const QList<QPair<QString, QString>> &desktopCategoryTable();
    // The category of the first table row the entry lists (compared ignoring case); none when no row matches.
    static QString categoryFromDesktopCategories(const QStringList &desktopCategories);
    // A "Categories" value ("Network;FileTransfer;Game;") as its list, empty items dropped.
    static QStringList parseDesktopCategories(const QString &value);
    // The kinds of app a dive blocks when no analysis decided: "communication" and "entertainment" (as a stored
    // "gaming" reads).
    static bool isDistractionCategory(const QString &category);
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
    struct Entry {
        QString appId;
        QString name;
        QStringList desktopCategories;
        bool listed = false; // shown in menus (not Hidden, not NoDisplay)
    };
    // Every application entry of the dirs, the first dir's copy of a file id winning, own app left out.
    QList<Entry> scanEntries() const;
    QList<InstalledApp> runningApps(const QList<Entry> &entries);
    static QList<InstalledApp> installedApps(const QList<Entry> &entries);

    Workspace &m_workspace;
    LoginItems &m_loginItems;
    QStringList m_applicationDirs;
    static inline AppInventory *s_shared = nullptr;
};

} // namespace halvane

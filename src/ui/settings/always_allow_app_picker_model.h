#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace halvane {

class UserDefaults;
class Workspace;

// The "Add Always-Allowed App" sheet without pixels: the running applications and the installed desktop entries,
// sorted by name, a live search, and the additions to the stored always-allowed text. It never removes entries.
class AlwaysAllowAppPickerModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
public:
    struct InstalledAppInfo {
        QString id; // always equal to appId
        QString name;
        QString appId;
        // What the row shows under the name: the desktop entry's id ("org.gnome.Nautilus"), or the program's name
        // for a running app without one. Never the id another system knows the app by.
        QString shownId;
        bool operator==(const InstalledAppInfo &) const = default;
    };

    AlwaysAllowAppPickerModel(UserDefaults &defaults, Workspace &workspace, QStringList applicationDirs,
                              QObject *parent = nullptr);

    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    const QList<InstalledAppInfo> &installedApps() const { return m_installedApps; }

    // What the sheet does each time it is shown: an empty search and a fresh scan.
    void prepareForShowing();
    void loadInstalledApps();
    QList<InstalledAppInfo> filteredApps() const;
    // Every app no dive blocks (AlwaysAllowedApps): those added here, those chosen in the setup, office suites.
    QSet<QString> allowedBundleIDs() const;
    // Appends the identifier to the stored text (alone when the text is empty); refuses one the list cannot hold.
    bool addApp(const QString &appId);

    // The name shown for each application of this system, by bundle identifier: the installed ones (the first entry
    // found by folder order), then the running ones without an entry.
    static QHash<QString, QString> installedAppNames(Workspace &workspace, const QStringList &applicationDirs);

Q_SIGNALS:
    void searchTextChanged();
    void installedAppsChanged();
    void allowedChanged();

private:
    // `withEntry`: the apps whose shown id already comes from a desktop entry (the first found wins).
    void scanDirectory(const QString &path, QList<InstalledAppInfo> &apps, QSet<QString> &seen,
                       QSet<QString> &withEntry) const;

    UserDefaults &m_defaults;
    Workspace &m_workspace;
    QStringList m_applicationDirs;
    QString m_searchText;
    QList<InstalledAppInfo> m_installedApps;
};

} // namespace halvane

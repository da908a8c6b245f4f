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
        QString id; // always equal to bundleID
        QString name;
        QString bundleID;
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
    QSet<QString> allowedBundleIDs() const;
    // Appends the identifier to the stored text (alone when the text is empty); refuses one the list cannot hold.
    bool addApp(const QString &bundleID);

    // The name shown for each installed application, by bundle identifier (the first entry found by folder order).
    static QHash<QString, QString> installedAppNames(const Workspace &workspace, const QStringList &applicationDirs);

Q_SIGNALS:
    void searchTextChanged();
    void installedAppsChanged();
    void allowedChanged();

private:
    void scanDirectory(const QString &path, QList<InstalledAppInfo> &apps, QSet<QString> &seen) const;

    UserDefaults &m_defaults;
    Workspace &m_workspace;
    QStringList m_applicationDirs;
    QString m_searchText;
    QList<InstalledAppInfo> m_installedApps;
};

} // namespace halvane

#pragma once

#include "backend/installed_app.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvane {

class AlwaysAllowedAppsStorage;
class Scheduler;

// The "Always Allowed Apps" step without widgets: the scan, the lists (the desktop's essential tools, the startup
// apps, the apps allowed already, and a search over all apps), the selection, its summary and saving. The selection
// starts from the set the always-allowed store holds, so saving again (after a reset of the setup) never drops an
// application allowed before; apps allowed in Settings show here too, allowed and locked (Settings removes them).
// Only apps of this system are listed and counted, and the count is that of the allowed rows shown.
class LoginItemsSetupModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    struct Dependencies {
        AlwaysAllowedAppsStorage &store;
        std::function<QList<InstalledApp>()> detectLoginItemApps;
        std::function<QList<InstalledApp>()> installedApps;
        Scheduler &scheduler;
        // The desktop's file managers and settings program, as its desktop entries name them.
        std::function<QStringList()> essentialAppIds;
        // The apps Settings allows ("alwaysAllowedApps").
        std::function<QStringList()> settingsAllowedIds;
    };

    static constexpr int searchLimit = 10;
    // The scan starts this long after the loading state is shown, so its indicator is drawn first.
    static constexpr double scanDelay = 0.05;

    static QString categoryIcon(const QString &category);
    // "productivity" -> "Productivity": the first letter of each word in capitals.
    static QString categoryTitle(const QString &category);

    explicit LoginItemsSetupModel(Dependencies dependencies, QObject *parent = nullptr);
    ~LoginItemsSetupModel() override;

    // The essential apps' ids found at the last scan.
    const QStringList &lockedBundleIDs() const { return m_locked; }
    bool isLoading() const { return m_isLoading; }
    const QList<InstalledApp> &essentialApps() const { return m_essentialApps; }
    const QList<InstalledApp> &loginItems() const { return m_loginItems; }
    // Apps allowed already (by an earlier setup or in Settings) or ticked in the search, that are neither essential
    // nor startup apps; a row stays here once shown, ticked or not, until the next scan.
    const QList<InstalledApp> &otherAllowedApps() const { return m_otherAllowed; }
    const QList<InstalledApp> &allInstalledApps() const { return m_allInstalledApps; }
    const QSet<QString> &selectedBundleIDs() const { return m_selected; }
    // Shown as allowed: locked, or chosen.
    bool isSelected(const QString &appId) const;
    // Essential, or allowed in Settings: the row cannot be unticked here.
    bool isLocked(const QString &appId) const;
    bool isAllowedInSettings(const QString &appId) const { return m_settingsIds.contains(appId); }
    // The allowed rows shown: what the summary counts.
    qsizetype allowedCount() const;

    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    // Every installed application that is not listed above the search, matching the search text
    // (case-insensitive, untrimmed) when there is one.
    QList<InstalledApp> filteredApps() const;
    // The rows under the search field: none while the field is empty, else at most `searchLimit`.
    QList<InstalledApp> searchResults() const;
    // "Showing 10 of N results" when more than `searchLimit` match.
    std::optional<QString> moreResultsLine() const;

    QString summaryText() const;
    QString mainButtonTitle() const;
    bool showsSkip() const { return !m_loginItems.isEmpty(); }

    // Each time the step comes on screen.
    void loadApps();
    void applyLoadedApps(const QList<InstalledApp> &installed, const QList<InstalledApp> &detected);
    void toggleSelection(const InstalledApp &app);
    void saveAndContinue();
    void skip();

Q_SIGNALS:
    void loadingChanged();
    void listsChanged();
    void selectionChanged();
    void searchTextChanged();
    // The user leaves the step (either button).
    void completed();

private:
    Dependencies m_deps;
    QStringList m_locked;
    bool m_isLoading = true;
    QList<InstalledApp> m_essentialApps;
    QList<InstalledApp> m_loginItems;
    QList<InstalledApp> m_otherAllowed;
    QList<InstalledApp> m_allInstalledApps;
    QSet<QString> m_settingsIds;
    QSet<QString> m_selected;
    QString m_searchText;
    std::optional<quint64> m_scan;
};

} // namespace halvane

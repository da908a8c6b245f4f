#pragma once

#include "backend/installed_app.h"
#include "session/dive_mode.h"
#include "session/website_grouping.h"
#include "ui/common/counted_text.h"
#include "ui/main_window/main_window_binding.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvane {

// The review screen's rules, without widgets: the two application columns (sorted, searched), moving an
// application across, the website groupings and whether each is on, and the footer texts. The three lists belong to
// the caller and are reached only through its bindings; the model keeps the search text and the user's own
// groupings, nothing else.
class MainWindowApprovalModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    // The caller's three lists.
    struct Lists {
        Binding<QList<InstalledApp>> allowedApps;
        Binding<QList<InstalledApp>> blockedApps;
        Binding<QStringList> blockedDomains;
        // Apps no dive blocks (AlwaysAllowedApps): they stay allowed; absent: none.
        std::function<bool(const QString &appId)> isAlwaysAllowed = {};
    };
    // Reads the user's own groupings as stored; nullopt when nothing readable is stored.
    using GroupingLoader = std::function<std::optional<QList<WebsiteGrouping>>()>;

    MainWindowApprovalModel(Lists lists, GroupingLoader loadGroupings, QObject *parent = nullptr);

    // Sorted by name in code-point order after canonical normalisation (so case-sensitive, upper case first), equal
    // names in list order; then, with a search text, only names containing it ignoring case. Used as typed.
    static QList<InstalledApp> filtered(const QList<InstalledApp> &apps, const QString &searchText);

    static QString allowedHeading(qsizetype count) { return QStringLiteral("Allowed (%1)").arg(count); }
    static QString blockedHeading(qsizetype count) { return QStringLiteral("Blocked (%1)").arg(count); }
    static QString emptyColumnText(const QString &searchText);
    // Footer: "25 min" or "∞ min", the depth's name, "5 tabs".
    static QString durationText(const DiveMode &mode);
    static QString depthText(const DiveMode &mode);
    static QString tabsText(const DiveMode &mode) {
        return countedText(mode.tabLimit, QStringLiteral("tab"), QStringLiteral("tabs"));
    }

    const Lists &lists() const { return m_lists; }
    QList<InstalledApp> allowedApps() const { return m_lists.allowedApps.get(); }
    QList<InstalledApp> blockedApps() const { return m_lists.blockedApps.get(); }
    QStringList blockedDomains() const { return m_lists.blockedDomains.get(); }

    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QList<InstalledApp> filteredAllowedApps() const { return filtered(allowedApps(), m_searchText); }
    QList<InstalledApp> filteredBlockedApps() const { return filtered(blockedApps(), m_searchText); }

    bool isAlwaysAllowed(const QString &appId) const {
        return m_lists.isAlwaysAllowed && m_lists.isAlwaysAllowed(appId);
    }
    // Removes every entry with the app's id from one list and appends the app to the other, even when that list
    // already holds the id. An always-allowed app stays allowed.
    void moveToBlocked(const InstalledApp &app);
    void moveToAllowed(const InstalledApp &app);

    // The six built-in groupings in their order, then the user's own.
    QList<WebsiteGrouping> groupings() const;
    const QList<WebsiteGrouping> &customGroupings() const { return m_customGroupings; }
    void loadCustomGroupings();
    // On when every domain of the grouping is listed exactly; a grouping without domains is always on.
    bool isGroupingActive(const WebsiteGrouping &grouping) const;
    // On: removes every entry equal to one of its domains. Off: appends each missing domain in order.
    void toggleGrouping(const WebsiteGrouping &grouping);

    // The caller changed its lists itself; the screen reads them again.
    void notifyListsChanged() { emit listsChanged(); }

Q_SIGNALS:
    void listsChanged();
    void searchTextChanged();
    void customGroupingsChanged();

private:
    void move(const InstalledApp &app, Binding<QList<InstalledApp>> &from, Binding<QList<InstalledApp>> &to);

    Lists m_lists;
    GroupingLoader m_loadGroupings;
    QString m_searchText;
    QList<WebsiteGrouping> m_customGroupings;
};

} // namespace halvane

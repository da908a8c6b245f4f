#pragma once

#include "backend/installed_app.h"
#include "session/depth_level.h"
#include "session/dive_mode.h"
#include "session/website_grouping.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

namespace halvane {

class AppInventory;
class SavedSessionsStore;
class WebsiteGroupingStore;

// The custom session form without widgets: every field the user edits, the rules of its sections, and the two ways
// it ends (the host's onAnalyze with a built dive mode, or onCancel). The form's widget only shows this state and
// forwards clicks and typing. Each change announces itself once, through the signal of its group.
class CustomSessionFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    Q_PROPERTY(qint64 durationMinutes READ durationMinutes NOTIFY durationChanged)
    Q_PROPERTY(bool isFlexibleDuration READ isFlexibleDuration WRITE setFlexibleDuration NOTIFY durationChanged)
    Q_PROPERTY(halvane::DepthLevel selectedDepth READ selectedDepth WRITE selectDepth NOTIFY depthChanged)
    Q_PROPERTY(qint64 tabLimit READ tabLimit NOTIFY tabLimitChanged)
    Q_PROPERTY(bool aiReactiveFocusEnabled READ aiReactiveFocusEnabled WRITE setAIReactiveFocusEnabled NOTIFY
                   aiReactiveFocusChanged)
    Q_PROPERTY(QList<halvane::InstalledApp> installedApps READ installedApps NOTIFY installedAppsChanged)
    Q_PROPERTY(QSet<QString> blockedAppIDs READ blockedAppIDs NOTIFY blockedAppsChanged)
    Q_PROPERTY(bool showingAppPicker READ showingAppPicker NOTIFY appPickerChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY appPickerChanged)
    Q_PROPERTY(QStringList blockedDomains READ blockedDomains NOTIFY blockedDomainsChanged)
    Q_PROPERTY(QString newDomain READ newDomain WRITE setNewDomain NOTIFY newDomainChanged)
    Q_PROPERTY(QString domainRefusal READ domainRefusal NOTIFY newDomainChanged)
    Q_PROPERTY(QString groupingRefusal READ groupingRefusal NOTIFY groupingCreatorChanged)
    Q_PROPERTY(QList<halvane::WebsiteGrouping> customGroupings READ customGroupings NOTIFY customGroupingsChanged)
    Q_PROPERTY(bool showingGroupingCreator READ showingGroupingCreator NOTIFY groupingCreatorChanged)
    Q_PROPERTY(QString newGroupingName READ newGroupingName WRITE setNewGroupingName NOTIFY groupingCreatorChanged)
    Q_PROPERTY(
        QString newGroupingDomains READ newGroupingDomains WRITE setNewGroupingDomains NOTIFY groupingCreatorChanged)
    Q_PROPERTY(bool showingSaveDialog READ showingSaveDialog NOTIFY saveDialogChanged)
    Q_PROPERTY(QString savedSessionName READ savedSessionName WRITE setSavedSessionName NOTIFY saveDialogChanged)

public:
    // What the hosting screen (the popover, the main window) gives the form.
    struct Host {
        // The finished configuration: the built mode, the anchor exactly as typed, and whether to analyse.
        std::function<void(const DiveMode &mode, const QString &anchor, bool useAI)> onAnalyze;
        // The user left the form without a result.
        std::function<void()> onCancel;
        QString initialAnchor;
        qint64 initialDuration = 25;
    };

    // Where the form reads and stores: the inventory (read synchronously), the custom groupings, and the saved
    // sessions (false when the session could not be stored).
    struct Dependencies {
        std::function<QList<InstalledApp>()> installedApps;
        WebsiteGroupingStore &groupings;
        std::function<bool(const DiveMode &)> appendSavedSession;
        // The apps no dive blocks (AlwaysAllowedApps): shown allowed, never chosen; absent: none.
        std::function<bool(const QString &appId)> isAlwaysAllowed = {};

        // Over the given stores; the inventory may be absent (the form then lists no applications).
        static Dependencies over(AppInventory *inventory, WebsiteGroupingStore &groupings,
                                 SavedSessionsStore &savedSessions,
                                 std::function<bool(const QString &appId)> isAlwaysAllowed = {});
        // Over the application's shared inventory and stores.
        static Dependencies shared();
    };

    static constexpr qint64 minDuration = 5;
    static constexpr qint64 maxDuration = 120;
    static constexpr qint64 durationStep = 5;
    static constexpr qint64 minTabLimit = 1;
    static constexpr qint64 maxTabLimit = 20;
    static const QList<qint64> &durationPresets();

    // The value a slider writes: snapped to its step, kept in its range, fraction dropped.
    static qint64 durationFromSlider(double value);
    static qint64 tabLimitFromSlider(double value);
    // "25m" on a preset chip; "25 min" beside the slider.
    static QString presetLabel(qint64 minutes) { return QStringLiteral("%1m").arg(minutes); }
    static QString durationLabel(qint64 minutes) { return QStringLiteral("%1 min").arg(minutes); }

    // The commitment cards and the text under them.
    static QString depthSymbol(DepthLevel depth);
    static QString depthDescription(DepthLevel depth);
    static QString aiDescription(bool enabled);
    static QString mainButtonTitle(bool aiEnabled);

    // The creator's domains text cut at commas and line feeds into typed domains, empty pieces dropped, duplicates
    // and order kept.
    static QStringList splitDomains(const QString &text);

    CustomSessionFlow(Host host, Dependencies dependencies, QObject *parent = nullptr);
    ~CustomSessionFlow() override;

    const Host &host() const { return m_host; }

    // The on-appear step, run by the host each time it switches to the form: a fresh inventory and fresh custom
    // groupings every time; the initial anchor and duration seed the fields only the first time, so what the user
    // typed is never overwritten.
    void appear();
    int appearanceCount() const { return m_appearances; }

    // Session Name, Duration, Commitment Level, Browser Tab Limit, AI Reactive Focus.
    const QString &anchor() const { return m_anchor; }
    void setAnchor(const QString &anchor);
    qint64 durationMinutes() const { return m_durationMinutes; }
    void setDurationFromSlider(double value);
    void selectPreset(qint64 minutes);
    bool isPresetSelected(qint64 minutes) const { return m_durationMinutes == minutes; }
    bool isFlexibleDuration() const { return m_isFlexibleDuration; }
    void setFlexibleDuration(bool flexible);
    DepthLevel selectedDepth() const { return m_selectedDepth; }
    void selectDepth(DepthLevel depth);
    qint64 tabLimit() const { return m_tabLimit; }
    void setTabLimitFromSlider(double value);
    bool aiReactiveFocusEnabled() const { return m_aiReactiveFocusEnabled; }
    void setAIReactiveFocusEnabled(bool enabled);

    // Blocked Apps.
    const QList<InstalledApp> &installedApps() const { return m_installedApps; }
    const QSet<QString> &blockedAppIDs() const { return m_blockedAppIDs; }
    bool isAppBlocked(const QString &appId) const { return m_blockedAppIDs.contains(appId); }
    bool isAlwaysAllowed(const QString &appId) const;
    // The listed apps that no dive blocks.
    QSet<QString> alwaysAllowedAppIDs() const;
    bool showingAppPicker() const { return m_showingAppPicker; }
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    void toggleAppPicker();
    void removeBlockedApp(const QString &appId);
    void toggleBlockedApp(const QString &appId);
    // The chosen applications that are installed and a dive may block, in inventory order.
    QList<InstalledApp> blockedInstalledApps() const;
    // The chosen applications that are installed but always allowed now (Settings allowed them after they were
    // chosen): shown locked as allowed beside keptAllowedNote(); the choice stays until the user removes it.
    QList<InstalledApp> keptAllowedApps() const;
    // Why the kept apps are not blocked; empty when there are none.
    QString keptAllowedNote() const;
    // The picker's rows: every application, or those whose name contains the search text ignoring case.
    QList<InstalledApp> filteredInstalledApps() const;
    // "No apps blocked" shows only with nothing chosen and the picker closed.
    bool showsNoAppsText() const { return m_blockedAppIDs.isEmpty() && !m_showingAppPicker; }

    // Blocked Websites.
    const QStringList &blockedDomains() const { return m_blockedDomains; }
    const QString &newDomain() const { return m_newDomain; }
    // Typing clears the refusal.
    void setNewDomain(const QString &text);
    // Why the last add kept the typed site out (a public suffix), shown under the add row; empty otherwise.
    const QString &domainRefusal() const { return m_domainRefusal; }
    // The same for the grouping creator: a grouping with a public suffix among its domains is not created.
    const QString &groupingRefusal() const { return m_groupingRefusal; }
    const QList<WebsiteGrouping> &customGroupings() const { return m_customGroupings; }
    // The built-ins followed by the user's groupings: the buttons of the groups block.
    QList<WebsiteGrouping> allGroupings() const;
    bool isGroupingActive(const WebsiteGrouping &grouping) const;
    void toggleGrouping(const WebsiteGrouping &grouping);
    void deleteCustomGrouping(const WebsiteGrouping &grouping);
    bool showingGroupingCreator() const { return m_showingGroupingCreator; }
    const QString &newGroupingName() const { return m_newGroupingName; }
    const QString &newGroupingDomains() const { return m_newGroupingDomains; }
    void setNewGroupingName(const QString &text);
    void setNewGroupingDomains(const QString &text);
    void toggleGroupingCreator();
    void cancelGroupingCreator();
    // Judged on the raw texts, so text of spaces enables the button (and then changes nothing).
    bool canCreateGrouping() const { return !m_newGroupingName.isEmpty() && !m_newGroupingDomains.isEmpty(); }
    // True when a grouping was created.
    bool createCustomGrouping();
    bool canAddDomain() const { return !m_newDomain.isEmpty(); }
    // True when a domain was added. A public suffix is refused with `domainRefusal`, and stays in the field.
    bool addDomain();
    void removeDomain(const QString &domain);
    QString individualDomainsHeading() const;

    // The footer and the save panel.
    bool canStart() const;
    QString mainButtonTitle() const { return mainButtonTitle(m_aiReactiveFocusEnabled); }
    DiveMode buildMode() const;
    DiveMode buildSavedSession(const QString &name) const;
    void startCustomSession();
    void cancel();
    bool showingSaveDialog() const { return m_showingSaveDialog; }
    const QString &savedSessionName() const { return m_savedSessionName; }
    void setSavedSessionName(const QString &name);
    bool canSaveSession() const;
    void openSaveDialog();
    void cancelSaveDialog();
    // True when the session was stored and the panel closed; a session that could not be stored leaves the panel
    // open with its name.
    bool saveReusableSession();

    // Custom groupings through the store.
    void loadCustomGroupings();
    void saveCustomGroupings();

Q_SIGNALS:
    void anchorChanged();
    void durationChanged();
    void depthChanged();
    void tabLimitChanged();
    void aiReactiveFocusChanged();
    void installedAppsChanged();
    void blockedAppsChanged();
    void appPickerChanged();
    void blockedDomainsChanged();
    void newDomainChanged();
    void customGroupingsChanged();
    void groupingCreatorChanged();
    void saveDialogChanged();
    // A custom session was stored (the mode picker's list grows).
    void sessionSaved(const halvane::DiveMode &session);

private:
    DiveMode baseMode() const;
    void setBlockedDomains(QStringList domains);
    void setCustomGroupings(QList<WebsiteGrouping> groupings);
    void setDurationMinutes(qint64 minutes);
    void setTabLimit(qint64 limit);

    Host m_host;
    Dependencies m_deps;
    int m_appearances = 0;

    QString m_anchor;
    qint64 m_durationMinutes = 25;
    bool m_isFlexibleDuration = false;
    DepthLevel m_selectedDepth = DepthLevel::shallow;
    qint64 m_tabLimit = 10;
    bool m_aiReactiveFocusEnabled = true;
    QList<InstalledApp> m_installedApps;
    QSet<QString> m_blockedAppIDs;
    QStringList m_blockedDomains;
    QString m_newDomain;
    QString m_domainRefusal;
    QString m_groupingRefusal;
    QList<WebsiteGrouping> m_customGroupings;
    bool m_showingGroupingCreator = false;
    QString m_newGroupingName;
    QString m_newGroupingDomains;
    bool m_showingAppPicker = false;
    QString m_searchText;
    bool m_showingSaveDialog = false;
    QString m_savedSessionName;
};

} // namespace halvane

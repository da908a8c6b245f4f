#pragma once

#include "backend/ai_task_analyzer.h"
#include "backend/installed_app.h"
#include "session/depth_level.h"
#include "session/dive_mode.h"
#include "session/session_state.h"
#include "session/website_grouping.h"
#include "ui/quick_start/session_duration.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvane {

class AlwaysAllowedAppsStorage;
class AuthManager;
class DiveManager;
class GlobalHotKeyManager;

// The quick start panel without widgets: its whole form state from the initial values, the rules that enable
// "Dive In" and size the panel, and the start flows (manual, analysed with its approval, saved session). The panel
// only shows this state and forwards clicks. Every start that reaches the engine ends with `onDismiss`.
class QuickStartFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString goal READ goal WRITE setGoal NOTIFY goalChanged)
    Q_PROPERTY(bool useAI READ useAI WRITE setUseAI NOTIFY useAIChanged)
    Q_PROPERTY(bool useAllowList READ useAllowList WRITE setUseAllowList NOTIFY useAllowListChanged)
    Q_PROPERTY(bool showAdvancedOptions READ showAdvancedOptions WRITE setShowAdvancedOptions NOTIFY
                   showAdvancedOptionsChanged)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY isAnalyzingChanged)
    Q_PROPERTY(bool showingApproval READ showingApproval NOTIFY showingApprovalChanged)
    Q_PROPERTY(bool isGoalFocused READ isGoalFocused WRITE setGoalFocused NOTIFY isGoalFocusedChanged)
    Q_PROPERTY(int panelHeight READ panelHeight NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(bool showsRunningDive READ showsRunningDive NOTIFY changed)

public:
    struct QuickBlockGroup {
        QString name;
        QString icon;
        QStringList domains;
    };

    using AnalysisResult = AITaskAnalyzer::AnalysisResult;
    using AnalysisDone = std::function<void(std::optional<AnalysisResult>)>;
    using Analyze = std::function<void(const QString &task, const QList<InstalledApp> &apps, AnalysisDone done)>;

    // What the panel reads from the application; each may be absent (tests, the gallery).
    struct Services {
        // `useAIByDefault` and `autoDiveAfterAI`; absent: analysis by default, no automatic dive.
        GlobalHotKeyManager *hotKeys = nullptr;
        // The apps no dive blocks (AlwaysAllowedApps): allowed in every dive the panel starts and never offered for
        // blocking; absent: none.
        std::function<bool(const QString &appId)> isAlwaysAllowed;
        // The desktop's file managers and settings program: an allow list never blocks them; absent: none.
        std::function<QStringList()> essentialAppIds;
        // The installed applications sorted by name, read when the panel opens and when an analysis starts.
        std::function<QList<InstalledApp>()> installedApps;
        // The saved custom sessions as stored; nullopt when nothing readable is stored.
        std::function<std::optional<QList<DiveMode>>()> loadSavedSessions;
        // For the panel's own analyser; absent: every analysis fails and the fallback applies.
        AuthManager *auth = nullptr;
        // Replaces the panel's own analyser when set (pictures, benchmarks); answers once, later.
        Analyze analyze;
        // Halvane's own identifier, allowed with the allow list and never blocked.
        std::optional<QString> ownAppId;
        // The user's own website groupings for the approval screen; nullopt when nothing readable is stored.
        std::function<std::optional<QList<WebsiteGrouping>>()> loadCustomGroupings;
        // Brings the running dive into view (the main window); absent: the panel only closes.
        std::function<void()> showRunningDive;
    };

    static constexpr int panelWidth = 420;
    static constexpr int approvalHeight = 560;
    // The counted height never passes this; the window itself stops at maximumWindowHeight and the form scrolls.
    static constexpr int heightLimit = 850;
    static constexpr int minimumWindowHeight = 400;
    static constexpr int maximumWindowHeight = 600;
    static constexpr int searchResultLimit = 6;
    static constexpr int minimumTabLimit = 1;
    static constexpr int maximumTabLimit = 20;

    // Social, Video, News, Shopping: the chips' order and the order their domains are collected in.
    static const QList<QuickBlockGroup> &quickBlockGroups();
    static const QStringList &socialAppBundleIDs();
    static const QStringList &videoAppBundleIDs();
    // Work 25, break 5, long break 15, 4 cycles, off: what every quick start passes.
    static PomodoroConfig quickStartPomodoro() { return PomodoroConfig{25, 5, 15, 4, false}; }
    // The goal, or "Focus session" when it is empty (blanks count as text).
    static QString taskText(const QString &goal);
    static QString depthCaption(DepthLevel depth);

    QuickStartFlow(DiveManager &engine, Services services, std::function<void()> onDismiss, QObject *parent = nullptr);
    ~QuickStartFlow() override;

    DiveManager &engine() const { return m_engine; }
    const Services &services() const { return m_services; }

    // Form state.
    const QString &goal() const { return m_goal; }
    void setGoal(const QString &goal);
    SessionDuration duration() const { return m_duration; }
    void setDuration(SessionDuration duration);
    bool useAI() const { return m_useAI; }
    void setUseAI(bool useAI);
    bool isGoalFocused() const { return m_isGoalFocused; }
    void setGoalFocused(bool focused);
    const QStringList &blockedGroupings() const { return m_blockedGroupings; }
    bool isGroupingSelected(const QString &name) const { return m_blockedGroupings.contains(name); }
    void toggleGrouping(const QString &name);
    bool useAllowList() const { return m_useAllowList; }
    // Also empties the selected applications; the site groups stay.
    void setUseAllowList(bool useAllowList);
    // In the order they were picked.
    const QStringList &selectedApps() const { return m_selectedApps; }
    bool isAppSelected(const QString &appId) const { return m_selectedApps.contains(appId); }
    // Never blocked, so never picked: its row shows it allowed and a tap does nothing.
    bool isAlwaysAllowed(const QString &appId) const;
    void toggleApp(const QString &appId);
    void removeSelectedApp(const QString &appId);
    // The chips of the selected applications: only identifiers that name an available application.
    QList<InstalledApp> selectedAppEntries() const;
    const QString &appSearchText() const { return m_appSearchText; }
    void setAppSearchText(const QString &text);
    const QList<InstalledApp> &availableApps() const { return m_availableApps; }
    bool showAdvancedOptions() const { return m_showAdvancedOptions; }
    void setShowAdvancedOptions(bool show);
    DepthLevel selectedDepth() const { return m_selectedDepth; }
    void setSelectedDepth(DepthLevel depth);
    int tabLimit() const { return m_tabLimit; }
    // Clamped to 1…20.
    void setTabLimit(int limit);
    bool aiReactiveFocusEnabled() const { return m_aiReactiveFocusEnabled; }
    void setAiReactiveFocusEnabled(bool enabled);
    const QStringList &blockedDomains() const { return m_blockedDomains; }
    const QString &newDomain() const { return m_newDomain; }
    // Why the last add kept the typed site out (a public suffix), shown under the field; typing clears it.
    const QString &domainRefusal() const { return m_domainRefusal; }
    void setNewDomain(const QString &text);
    // The add button is enabled while the field holds any text.
    bool canAddDomain() const { return !m_newDomain.isEmpty(); }
    void addDomain();
    void removeDomain(const QString &domain);

    // Analysis and approval.
    bool isAnalyzing() const { return m_isAnalyzing; }
    bool showingApproval() const { return m_showingApproval; }
    // The approval screen edits these three in place.
    const QList<InstalledApp> &aiAllowedApps() const { return m_aiAllowedApps; }
    void setAiAllowedApps(const QList<InstalledApp> &apps);
    const QList<InstalledApp> &aiBlockedApps() const { return m_aiBlockedApps; }
    void setAiBlockedApps(const QList<InstalledApp> &apps);
    const QStringList &aiBlockedDomains() const { return m_aiBlockedDomains; }
    void setAiBlockedDomains(const QStringList &domains);
    const std::optional<QString> &aiReasoning() const { return m_aiReasoning; }
    const std::optional<DiveMode> &pendingMode() const { return m_pendingMode; }
    // The approval's back action: the form again, everything typed and chosen still in place.
    void returnToForm();

    // Saved sessions.
    const QList<DiveMode> &savedSessions() const { return m_savedSessions; }
    bool showingSavedSessions() const { return m_showingSavedSessions; }
    void toggleSavedSessions();

    // Derived.
    bool canStart() const;
    bool hasBlockSelection() const;
    QList<InstalledApp> filteredApps() const;
    // The height the form or the approval asks for (counted, at most 850).
    int panelHeight() const;
    // What the window takes: the asked height within 400…600; beyond, the form's middle scrolls.
    int windowHeight() const;
    QString modeHint() const;
    // Empty while the selection is enough to dive.
    QString blockSelectionHint() const;
    QString searchPlaceholder() const;
    QString reactiveFocusCaption() const;

    // Actions.
    // The hotkey setting decides the mode, the installed applications and the saved sessions are read. A caller
    // that paints first passes false and calls loadAvailableApps itself right after.
    void handleAppear(bool readInstalledApps = true);
    void loadAvailableApps();
    void loadSavedSessions();
    // "Dive In": nothing unless `canStart`; the button is disabled meanwhile while an analysis runs.
    void startSession();
    // Return in any field: like "Dive In", but inert while an analysis runs or the approval shows, so a second press
    // never starts a second analysis over the first's approval nor a second dive.
    void submit();
    void startManualSession();
    void startAIAnalysis();
    void applyAnalysisResult(const std::optional<AnalysisResult> &result, const QSet<QString> &alwaysAllowed,
                             const QList<InstalledApp> &installedApps);
    void startPendingDive();
    void startSavedSession(const DiveMode &session);
    // The close button and Escape.
    void dismiss();
    // A start asked for while a dive runs starts nothing: the panel stays, says so, and "Dive In" becomes
    // "Show Dive", which closes the panel and brings the running dive into view. Cleared when that dive ends.
    bool showsRunningDive() const { return m_showsRunningDive; }
    void showRunningDive();
    static QString runningDiveNote() { return QStringLiteral("A dive is running."); }
    static QString showDiveTitle() { return QStringLiteral("Show Dive"); }

Q_SIGNALS:
    // After every change of the state, once per operation: derived values (canStart, heights, hints) may differ.
    void changed();
    void goalChanged();
    void durationChanged();
    void useAIChanged();
    void isGoalFocusedChanged();
    void blockedGroupingsChanged();
    void useAllowListChanged();
    void selectedAppsChanged();
    void appSearchTextChanged();
    void availableAppsChanged();
    void showAdvancedOptionsChanged();
    void advancedOptionsChanged(); // depth, tab limit, reactive focus
    void blockedDomainsChanged();
    void newDomainChanged();
    void isAnalyzingChanged();
    void showingApprovalChanged();
    void approvalListsChanged();
    void savedSessionsChanged();
    void showingSavedSessionsChanged();

private:
    void startDive(const DiveMode &mode, const QString &anchor, const QStringList &allowed, const QStringList &blocked,
                   const QStringList &domains);
    DiveMode quickFocusMode(const QStringList &blockedApps, const QStringList &domains) const;
    void setAnalyzing(bool analyzing);
    // True (and the note shown) when a dive already runs.
    bool refuseWhileDiving();
    int savedSectionHeight() const;
    QList<InstalledApp> installedAppsNow() const;

    DiveManager &m_engine;
    Services m_services;
    std::function<void()> m_onDismiss;
    AITaskAnalyzer *m_analyzer = nullptr;

    QString m_goal;
    SessionDuration m_duration = SessionDuration::oneHour;
    bool m_useAI = true;
    bool m_isGoalFocused = false;
    QStringList m_blockedGroupings{QStringLiteral("Social"), QStringLiteral("Video")};
    bool m_useAllowList = false;
    QStringList m_selectedApps;
    QString m_appSearchText;
    QList<InstalledApp> m_availableApps;
    bool m_showAdvancedOptions = false;
    DepthLevel m_selectedDepth = DepthLevel::shallow;
    int m_tabLimit = 10;
    bool m_aiReactiveFocusEnabled = false;
    QStringList m_blockedDomains;
    QString m_newDomain;
    QString m_domainRefusal;
    bool m_isAnalyzing = false;
    bool m_showingApproval = false;
    QList<InstalledApp> m_aiAllowedApps;
    QList<InstalledApp> m_aiBlockedApps;
    QStringList m_aiBlockedDomains;
    std::optional<QString> m_aiReasoning;
    std::optional<DiveMode> m_pendingMode;
    QList<DiveMode> m_savedSessions;
    bool m_showingSavedSessions = true;
    bool m_showsRunningDive = false;
    // A review whose Dive In was refused while another dive ran; it shows again once that dive is over.
    bool m_approvalBehindDive = false;
};

} // namespace halvane

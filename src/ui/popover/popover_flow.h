#pragma once

#include "backend/ai_task_analyzer.h"
#include "backend/installed_app.h"
#include "session/anchor_chain.h"
#include "session/dive_mode.h"
#include "session/session_state.h"
#include "session/task_history_entry.h"
#include "ui/custom_session/custom_session_flow.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvane {

class DiveManager;
class PermissionsManager;
class TaskHistoryManager;

// The popover's set-up state and its handlers, without widgets: which screen shows, what the user chose and typed,
// the analysed lists, and the start of the dive. The screens only show this state and call its handlers. Each
// handler changes the state as a whole and then evaluates the screen switch once, so no screen flashes between.
class PopoverFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(std::optional<halvane::DiveMode> selectedMode READ selectedMode NOTIFY selectedModeChanged)
    Q_PROPERTY(QString anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    Q_PROPERTY(bool showingApproval READ showingApproval NOTIFY showingApprovalChanged)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY isAnalyzingChanged)
    Q_PROPERTY(QList<halvane::InstalledApp> allowedApps READ allowedApps WRITE setAllowedApps NOTIFY appsChanged)
    Q_PROPERTY(QList<halvane::InstalledApp> blockedApps READ blockedApps WRITE setBlockedApps NOTIFY appsChanged)
    Q_PROPERTY(QStringList blockedDomains READ blockedDomains WRITE setBlockedDomains NOTIFY blockedDomainsChanged)
    Q_PROPERTY(std::optional<QString> aiReasoning READ aiReasoning NOTIFY aiReasoningChanged)
    Q_PROPERTY(
        halvane::PomodoroConfig pomodoroConfig READ pomodoroConfig WRITE setPomodoroConfig NOTIFY pomodoroConfigChanged)
    Q_PROPERTY(
        std::optional<halvane::AnchorChain> pendingAnchorChain READ pendingAnchorChain NOTIFY pendingAnchorChainChanged)
    Q_PROPERTY(bool showingCustomSession READ showingCustomSession NOTIFY showingCustomSessionChanged)
    Q_PROPERTY(bool isAnchorFocused READ isAnchorFocused WRITE setAnchorFocused NOTIFY isAnchorFocusedChanged)

public:
    // One per screen of the popover, in the order the switch tries them.
    enum class Screen { permissions, customSession, summary, activeDive, analyzing, approval, diveStart, surface };
    Q_ENUM(Screen)

    using AnalysisResult = AITaskAnalyzer::AnalysisResult;
    using AnalysisDone = std::function<void(std::optional<AnalysisResult>)>;
    using Analyze = std::function<void(const QString &task, const QList<InstalledApp> &apps, AnalysisDone done)>;

    struct Dependencies {
        DiveManager &engine;
        PermissionsManager &permissions;
        TaskHistoryManager &history;
        // The installed applications sorted by name, read synchronously.
        std::function<QList<InstalledApp>()> installedApps;
        // Answers once, later, on the main thread: a result or none.
        Analyze analyze;
    };

    // What the switch reads; the first condition that holds picks the screen.
    struct SwitchInput {
        bool hasAccessibilityPermission = false;
        bool showingCustomSession = false;
        bool hasPendingSummary = false;
        bool hasCurrentSession = false;
        bool isAnalyzing = false;
        bool showingApproval = false;
        bool hasSelectedMode = false;
    };
    static Screen chooseScreen(const SwitchInput &input);

    static PomodoroConfig initialPomodoroConfig() { return PomodoroConfig{25, 5, 15, 4, false}; }
    // The anchor, or "Focus session" when it is empty (spaces are kept).
    static QString taskText(const QString &anchor);
    // An analysis step over one analyser, which must outlive the flow's analyses.
    static Analyze analyzerFunction(AITaskAnalyzer &analyzer);

    explicit PopoverFlow(Dependencies dependencies, QObject *parent = nullptr);
    ~PopoverFlow() override;

    DiveManager &engine() const { return m_deps.engine; }
    PermissionsManager &permissions() const { return m_deps.permissions; }
    TaskHistoryManager &history() const { return m_deps.history; }

    Screen screen() const { return m_screen; }
    const std::optional<DiveMode> &selectedMode() const { return m_selectedMode; }
    const QString &anchor() const { return m_anchor; }
    bool showingApproval() const { return m_showingApproval; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    const QList<InstalledApp> &allowedApps() const { return m_allowedApps; }
    const QList<InstalledApp> &blockedApps() const { return m_blockedApps; }
    const QStringList &blockedDomains() const { return m_blockedDomains; }
    const std::optional<QString> &aiReasoning() const { return m_aiReasoning; }
    const PomodoroConfig &pomodoroConfig() const { return m_pomodoroConfig; }
    const std::optional<AnchorChain> &pendingAnchorChain() const { return m_pendingAnchorChain; }
    bool showingCustomSession() const { return m_showingCustomSession; }
    bool isAnchorFocused() const { return m_isAnchorFocused; }
    QString taskText() const { return taskText(m_anchor); }

    // Two-way bindings of the screens.
    void setAnchor(const QString &anchor);
    void setAllowedApps(const QList<InstalledApp> &apps);
    void setBlockedApps(const QList<InstalledApp> &apps);
    void setBlockedDomains(const QStringList &domains);
    void setPomodoroConfig(const PomodoroConfig &config);
    void setAnchorFocused(bool focused);

    // Small handlers.
    void selectMode(const DiveMode &mode);
    void cancelAnchorEntry();
    void closeApproval();
    void dismissSummary();
    void setShowingCustomSession(bool showing);

    // Flows into the approval screen and the dive.
    void startAnalysis();
    void applyAnalysisResult(const std::optional<AnalysisResult> &result, const QList<InstalledApp> &apps,
                             const QString &task);
    void loadHistoryEntry(const TaskHistoryEntry &entry);
    void loadSavedSession(const DiveMode &mode);
    void startDive(const DiveMode &mode);
    void resetState();

    // The custom session form's hand-off (popover_flow_custom_session.cpp): the form closes and the approval follows
    // from the form's mode alone, or through an analysis that can only add to what the user blocked.
    void handleCustomSession(const DiveMode &mode, const QString &anchor, bool useAI);
    // What the root gives the form: onAnalyze runs handleCustomSession, onCancel closes the form, an empty anchor and
    // 25 minutes.
    CustomSessionFlow::Host customSessionHost();
    void analyzeCustomSession(const DiveMode &mode);
    // The user's domains come in their own order; each domain is listed once, the user's first.
    void applyCustomSessionResult(const std::optional<AnalysisResult> &result, const QList<InstalledApp> &apps,
                                  const QSet<QString> &userBlocked, const QStringList &userDomains,
                                  const QString &task);

    // Shared with the custom session hand-off: the installed applications now, and the analysis step.
    QList<InstalledApp> installedApps() const;
    void analyze(const QString &task, const QList<InstalledApp> &apps, AnalysisDone done);

    // Holds the switch while a handler changes several values; the last one to end evaluates it once.
    class Batch {
    public:
        explicit Batch(PopoverFlow &flow);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        QPointer<PopoverFlow> m_flow;
    };

Q_SIGNALS:
    // Only when the switch picks another kind of screen.
    void screenChanged(halvane::PopoverFlow::Screen screen);
    void selectedModeChanged();
    void anchorChanged();
    void showingApprovalChanged();
    void isAnalyzingChanged();
    void appsChanged();
    void blockedDomainsChanged();
    void aiReasoningChanged();
    void pomodoroConfigChanged();
    void pendingAnchorChainChanged();
    void showingCustomSessionChanged();
    void isAnchorFocusedChanged();

private:
    void evaluateScreen();
    void requestEvaluation();
    void setSelectedMode(std::optional<DiveMode> mode);
    void setShowingApproval(bool showing);
    void setIsAnalyzing(bool analyzing);
    void setAiReasoning(std::optional<QString> reasoning);
    void setPendingAnchorChain(std::optional<AnchorChain> chain);

    Dependencies m_deps;
    Screen m_screen = Screen::surface;
    int m_batchDepth = 0;
    bool m_evaluationWanted = false;

    std::optional<DiveMode> m_selectedMode;
    QString m_anchor;
    bool m_showingApproval = false;
    bool m_isAnalyzing = false;
    QList<InstalledApp> m_allowedApps;
    QList<InstalledApp> m_blockedApps;
    QStringList m_blockedDomains;
    std::optional<QString> m_aiReasoning;
    PomodoroConfig m_pomodoroConfig = initialPomodoroConfig();
    std::optional<AnchorChain> m_pendingAnchorChain;
    bool m_showingCustomSession = false;
    bool m_isAnchorFocused = false;
};

} // namespace halvane

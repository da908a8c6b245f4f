#pragma once

#include "backend/ai_task_analyzer.h"
#include "backend/installed_app.h"
#include "session/anchor_chain.h"
#include "session/dive_mode.h"
#include "session/session_state.h"
#include "session/task_history_entry.h"
#include "ui/common/dive_setup_state.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvane {

class AuthManager;
class DiveManager;
class PermissionsManager;
class TaskHistoryManager;
struct SetupProposal;

// The main window's root state and its operations, without widgets: the sign-in gate, the screen switch, the window's
// frame, and every reaction to a screen's callback (choosing a mode, the analysis and its fallbacks, loading a recent
// task or a saved session, the custom session hand-off, starting the dive, the summary). The window only shows this
// state and forwards clicks. Each operation changes the state as a whole and then evaluates the switch once.
//
// An analysis belongs to the flow state that asked for it: when the user leaves that state (back, cancel, another
// mode, the dive started) before the answer arrives, the answer is dropped. A dive started from another window leaves
// nothing: it hides the set-up, and the answer lands there.
class MainWindowFlow final : public DiveSetupState {
    Q_OBJECT
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(
        int customSessionInitialDuration READ customSessionInitialDuration NOTIFY customSessionInitialDurationChanged)

public:
    // What the window shows: the sign-in screen, or one screen of the flow in the order the switch tries them.
    enum class Screen {
        signIn,
        permissions,
        customSession,
        summary,
        activeDive,
        analyzing,
        approval,
        diveStart,
        surface
    };
    Q_ENUM(Screen)

    using AnalysisResult = AITaskAnalyzer::AnalysisResult;
    using AnalysisDone = std::function<void(std::optional<AnalysisResult>)>;
    using Analyze = std::function<void(const QString &task, const QList<InstalledApp> &apps, AnalysisDone done)>;

    struct Dependencies {
        DiveManager &engine;
        PermissionsManager &permissions;
        TaskHistoryManager &history;
        AuthManager &auth;
        // The installed applications sorted by name, read afresh and synchronously by each operation.
        std::function<QList<InstalledApp>()> installedApps;
        // Whether no dive may block an app (AlwaysAllowedApps), as it stands now; absent: none is.
        std::function<bool(const QString &appId)> isAlwaysAllowed;
        // Answers once, later, on the main thread: a result or none.
        Analyze analyze;
    };

    // What the gate and the switch read; the first condition that holds picks the screen.
    struct SwitchInput {
        bool isAuthenticated = false;
        bool hasAccessibilityPermission = false;
        bool hasAutomationPermission = false;
        bool hasCompletedAppSetup = false;
        bool showingCustomSession = false;
        bool hasPendingSummary = false;
        bool hasCurrentSession = false;
        bool isAnalyzing = false;
        bool showingApproval = false;
        bool hasSelectedMode = false;
    };
    static Screen chooseScreen(const SwitchInput &input);

    // The window's content frame: always 420 wide; a fixed height, or none (the screen's own height).
    struct Frame {
        int width = 420;
        std::optional<int> height;
        bool showsHeader = false;
        bool operator==(const Frame &) const = default;
    };
    static constexpr int windowWidth = 420;
    static constexpr int signInHeight = 560;
    static constexpr int contentHeight = 680;
    static Frame frameFor(const SwitchInput &input);

    static constexpr int initialCustomDuration = 25;
    // The anchor, or "Focus session" when it is empty (blanks count as text).
    static QString goalText(const QString &anchor);
    // An analysis step over one analyser, which must outlive the flow's analyses.
    static Analyze analyzerFunction(AITaskAnalyzer &analyzer);

    explicit MainWindowFlow(Dependencies dependencies, QObject *parent = nullptr);
    ~MainWindowFlow() override;

    DiveManager &engine() const { return m_deps.engine; }

    Screen screen() const { return m_screen; }
    SwitchInput switchInput() const;
    Frame frame() const { return frameFor(switchInput()); }

    int customSessionInitialDuration() const { return m_customSessionInitialDuration; }
    QString goalText() const { return goalText(anchor()); }
    // The task text the approval screen shows.
    QString approvalTask() const { return goalText(); }

    // The screens' callbacks.
    void selectMode(const DiveMode &mode);
    void cancelDiveStart();
    void startAnalysis();
    void applyAnalysisResult(const std::optional<AnalysisResult> &result, const QSet<QString> &alwaysAllowed,
                             const QList<InstalledApp> &installed, const QString &goal);
    void loadFromHistory(const TaskHistoryEntry &entry);
    void openCustomSession();
    void loadSavedSession(const DiveMode &mode);
    void analyzeCustomSession(const DiveMode &mode, const QString &anchor, bool useAI);
    void analyzeCustomSessionWithAI(const DiveMode &mode);
    void applyCustomAnalysisResult(const std::optional<AnalysisResult> &result, const QList<InstalledApp> &installed,
                                   const QSet<QString> &userBlockedIDs, const QSet<QString> &alwaysAllowed,
                                   const QStringList &userBlockedDomains, const QString &goal);
    // The result's blocked domains with its named groups' domains, each once: the result's own first, in its order.
    static QStringList resultDomains(const AnalysisResult &result);
    void cancelCustomSession();
    void backFromApproval();
    void startDive(const DiveMode &mode);
    void resetState();
    void dismissSummary();

    // Whether an analysis asked for by the current flow state is still awaited.
    bool hasPendingAnalysis() const { return m_pendingAnalysis.has_value(); }

    using Batch = DiveSetupState::Batch;

Q_SIGNALS:
    // Only when the switch picks another screen.
    void screenChanged(halvane::MainWindowFlow::Screen screen);
    // Only when the window's frame changes.
    void frameChanged();
    void customSessionInitialDurationChanged();

private:
    QSet<QString> alwaysAllowedAmong(const QList<InstalledApp> &apps) const;
    void evaluateScreen() override;
    void setCustomSessionInitialDuration(int minutes);
    // The proposal's lists, reasoning and chain; the caller then shows the approval.
    void propose(SetupProposal proposal);
    // Read afresh by every operation that needs them.
    QList<InstalledApp> installedApps() const;

    // Runs the analysis for the current flow state; `apply` runs only if that state is still current.
    void requestAnalysis(const QString &goal, const QList<InstalledApp> &installed,
                         std::function<void(const std::optional<AnalysisResult> &)> apply);
    // The user left the state an awaited analysis belongs to: its answer will be dropped.
    void abandonAnalysis(const char *reason);

    Dependencies m_deps;
    Screen m_screen = Screen::signIn;
    Frame m_frame;
    std::optional<quint64> m_pendingAnalysis;
    quint64 m_analysisCounter = 0;

    int m_customSessionInitialDuration = initialCustomDuration;
};

} // namespace halvane

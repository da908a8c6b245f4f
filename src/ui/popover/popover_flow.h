#pragma once

#include "backend/ai_task_analyzer.h"
#include "backend/installed_app.h"
#include "session/anchor_chain.h"
#include "session/dive_mode.h"
#include "session/session_state.h"
#include "session/task_history_entry.h"
#include "ui/common/dive_setup_state.h"
#include "ui/custom_session/custom_session_flow.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace halvane {

class DiveManager;
class PermissionsManager;
class TaskHistoryManager;
struct SetupProposal;

// The popover's set-up state and its handlers, without widgets: which screen shows, what the user chose and typed,
// the analysed lists, and the start of the dive. The screens only show this state and call its handlers. Each
// handler changes the state as a whole and then evaluates the screen switch once, so no screen flashes between.
class PopoverFlow final : public DiveSetupState {
    Q_OBJECT
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)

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
    QString taskText() const { return taskText(anchor()); }

    // Small handlers.
    void selectMode(const DiveMode &mode);
    void cancelAnchorEntry();
    void closeApproval();
    void dismissSummary();
    // Opens its own Batch, so the switch runs after the change is announced.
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

    using Batch = DiveSetupState::Batch;

Q_SIGNALS:
    // Only when the switch picks another kind of screen.
    void screenChanged(halvane::PopoverFlow::Screen screen);

private:
    void evaluateScreen() override;
    // The proposal's lists, reasoning and chain; the caller then shows the approval.
    void propose(const SetupProposal &proposal);

    Dependencies m_deps;
    Screen m_screen = Screen::surface;
};

} // namespace halvane

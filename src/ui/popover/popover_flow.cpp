/*
 * Holds the popover's set-up and picks its screen. Each handler changes the DiveSetupState fields
 * inside a Batch, and evaluateScreen rereads them, with the engine's summary and session and the
 * permission flag, through chooseScreen, emitting screenChanged only for a new kind of screen.
 * Analyses go through the injected analyze step and come back to applyAnalysisResult, which fills
 * the lists from a SetupProposal and shows the approval. startDive hands those lists to the
 * engine, records the history entry and resets the set-up.
 */
#include "ui/popover/popover_flow.h"

#include "blocking/permissions_manager.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "session/dive_manager.h"
#include "session/task_history_manager.h"
#include "ui/common/setup_proposal.h"

#include <QSet>
#include <QUuid>

namespace halvane {

// The order is the priority: with permission missing and a summary pending, the result is
// permissions. Approval also needs a selected mode, so showingApproval without one falls through
// to surface.
PopoverFlow::Screen PopoverFlow::chooseScreen(const SwitchInput &in) {
    if (!in.hasAccessibilityPermission)
        return Screen::permissions;
    if (in.showingCustomSession)
        return Screen::customSession;
    if (in.hasPendingSummary)
        return Screen::summary;
    if (in.hasCurrentSession)
        return Screen::activeDive;
    if (in.isAnalyzing)
        return Screen::analyzing;
    if (in.showingApproval && in.hasSelectedMode)
        return Screen::approval;
    if (in.hasSelectedMode)
        return Screen::diveStart;
    return Screen::surface;
}

QString PopoverFlow::taskText(const QString &anchor) {
    return SetupProposal::goalText(anchor);
}

PopoverFlow::Analyze PopoverFlow::analyzerFunction(AITaskAnalyzer &analyzer) {
    return SetupProposal::analyzerFunction(analyzer);
}

PopoverFlow::PopoverFlow(Dependencies dependencies, QObject *parent)
    : DiveSetupState(parent), m_deps(std::move(dependencies)) {
    connect(&m_deps.permissions, &PermissionsManager::hasAccessibilityPermissionChanged, this,
            &PopoverFlow::requestEvaluation);
    connect(&m_deps.engine, &DiveManager::pendingSessionSummaryChanged, this, &PopoverFlow::requestEvaluation);
    // A dive that starts or ends elsewhere only hides or uncovers the set-up: what the user chose, typed, confirmed
    // or is waiting to have analysed comes back with its values after that dive's summary.
    connect(&m_deps.engine, &DiveManager::currentSessionChanged, this, &PopoverFlow::requestEvaluation);
    // At construction no set-up exists yet, so the custom-session, analysing, approval and mode
    // inputs are false, and only permissions, summary, activeDive or surface can come out.
    m_screen = chooseScreen({m_deps.permissions.hasAccessibilityPermission(), false,
                             m_deps.engine.pendingSessionSummary().has_value(),
                             m_deps.engine.currentSession().has_value(), false, false, false});
}

PopoverFlow::~PopoverFlow() = default;

void PopoverFlow::evaluateScreen() {
    const Screen next =
        chooseScreen({m_deps.permissions.hasAccessibilityPermission(), showingCustomSession(),
                      m_deps.engine.pendingSessionSummary().has_value(), m_deps.engine.currentSession().has_value(),
                      isAnalyzing(), showingApproval(), selectedMode().has_value()});
    // A set-up change that keeps the same kind of screen emits nothing.
    if (next == m_screen)
        return;
    m_screen = next;
    Q_EMIT screenChanged(next);
}

void PopoverFlow::setShowingCustomSession(bool showing) {
    Batch batch(*this);
    DiveSetupState::setShowingCustomSession(showing);
}

// Small handlers

void PopoverFlow::selectMode(const DiveMode &mode) {
    Batch batch(*this);
    setSelectedMode(mode);
    setAnchorFocused(true);
}

// Clearing the mode sends the switch back to surface unless something ranks higher, and the
// pomodoro settings return to their initial values.
void PopoverFlow::cancelAnchorEntry() {
    Batch batch(*this);
    setSelectedMode(std::nullopt);
    setAnchor(QString());
    setPomodoroConfig(initialPomodoroConfig());
}

void PopoverFlow::closeApproval() {
    Batch batch(*this);
    setShowingApproval(false);
}

// Both are cleared on the engine, whose summary signal the constructor connects to
// requestEvaluation.
void PopoverFlow::dismissSummary() {
    Batch batch(*this);
    m_deps.engine.setPendingSessionSummary(std::nullopt);
    m_deps.engine.setPendingMilestone(std::nullopt);
}

// Flows

QList<InstalledApp> PopoverFlow::installedApps() const {
    // Without a provider the list is empty.
    return m_deps.installedApps ? m_deps.installedApps() : QList<InstalledApp>{};
}

void PopoverFlow::analyze(const QString &task, const QList<InstalledApp> &apps, AnalysisDone done) {
    // Without an analyser the callback runs at once with no result, so applyAnalysisResult runs
    // inside startAnalysis's own Batch and uses the fallback proposal.
    if (!m_deps.analyze) {
        done(std::nullopt);
        return;
    }
    m_deps.analyze(task, apps, std::move(done));
}

void PopoverFlow::startAnalysis() {
    Batch batch(*this);
    const QString task = taskText();
    setIsAnalyzing(true);
    const QList<InstalledApp> apps = installedApps();
    // A late answer that arrives after the flow is destroyed finds the pointer null and is
    // dropped.
    QPointer<PopoverFlow> self(this);
    // The answer is applied whenever it comes, with the task and applications taken now, even behind a dive that
    // started meanwhile: the set-up waits there for its summary to be dismissed.
    analyze(task, apps, [self, apps, task](std::optional<AnalysisResult> result) {
        if (self)
            self->applyAnalysisResult(result, apps, task);
    });
}

void PopoverFlow::applyAnalysisResult(const std::optional<AnalysisResult> &result, const QList<InstalledApp> &apps,
                                      const QString &task) {
    Batch batch(*this);
    if (!result)
        Log::line(QStringLiteral("⚠️ AI analysis failed, using fallback"));
    // The proposal comes from the result, or from the fallback when there is none; the success log
    // then reads the chain this proposal has just stored.
    propose(SetupProposal::fromAnalysis(result, apps, {}, task));
    if (result)
        Log::line(QStringLiteral("🔗 Anchor chain created with %1 steps").arg(pendingAnchorChain()->steps.size()));
    // Analysing ends and approval begins in the same Batch, so the screen goes straight from
    // analyzing to approval.
    setIsAnalyzing(false);
    setShowingApproval(true);
}

void PopoverFlow::loadHistoryEntry(const TaskHistoryEntry &entry) {
    Batch batch(*this);
    setAnchor(entry.task);
    // The mode is picked from the engine's dive modes.
    setSelectedMode(SetupProposal::modeForHistoryEntry(entry, m_deps.engine.diveModes()));
    propose(SetupProposal::fromHistoryEntry(entry, installedApps()));
    setShowingApproval(true);
}

void PopoverFlow::loadSavedSession(const DiveMode &mode) {
    Batch batch(*this);
    setSelectedMode(mode);
    setAnchor(mode.name);
    propose(SetupProposal::fromSavedSession(mode, installedApps()));
    setShowingApproval(true);
}

void PopoverFlow::propose(const SetupProposal &proposal) {
    Batch batch(*this);
    proposeApps(proposal.allowedApps, proposal.blockedApps);
    setBlockedDomains(proposal.blockedDomains);
    setAiReasoning(proposal.aiReasoning);
    setPendingAnchorChain(proposal.anchorChain);
}

void PopoverFlow::startDive(const DiveMode &mode) {
    Batch batch(*this);
    const QString task = taskText();
    DiveManager &engine = m_deps.engine;
    // The entry is built before the start and stamped with the engine clock's time; its bundle ID
    // and domain lists are the ones passed to startEditedDive.
    const TaskHistoryEntry entry =
        SetupProposal::historyEntry(task, allowedApps(), blockedApps(), blockedDomains(), mode, engine.clock().now());
    const std::optional<QUuid> runningBefore =
        engine.currentSession() ? std::optional<QUuid>(engine.currentSession()->id) : std::nullopt;
    const std::optional<AnchorChain> chain = pendingAnchorChain();
    engine.startEditedDive(mode, task, entry.allowedBundleIDs, entry.blockedBundleIDs, entry.blockedDomains,
                           pomodoroConfig());
    // A start counts only if a session now exists with a new id. With dive A running and the start
    // refused, the current id still equals A, so started is false.
    const bool started = engine.currentSession() && (!runningBefore || engine.currentSession()->id != *runningBefore);

    // A refused start (a dive already runs) keeps that dive's chain and records no dive that never ran.
    if (started) {
        m_deps.history.addEntry(entry);
        if (chain)
            engine.setCurrentAnchorChain(chain);
    }
    // The set-up is cleared whether or not the dive started.
    resetState();
}

// Clears the choice, lists, reasoning and chain, but leaves the pomodoro settings and the
// analysing flag as they are.
void PopoverFlow::resetState() {
    Batch batch(*this);
    setSelectedMode(std::nullopt);
    setAnchor(QString());
    setShowingApproval(false);
    // The base setter is called directly, because the Batch opened above already covers the
    // switch.
    DiveSetupState::setShowingCustomSession(false);
    setAllowedApps({});
    setBlockedApps({});
    setBlockedDomains({});
    setAiReasoning(std::nullopt);
    setPendingAnchorChain(std::nullopt);
}

} // namespace halvane

/*
 * Chooses the main window's screen and frame, and runs the dive set-up on top of DiveSetupState.
 * chooseScreen and frameFor are pure functions of a SwitchInput snapshot. evaluateScreen takes a
 * fresh snapshot and emits only what changed; engine, permission and auth signals all ask for it.
 * The operations group their changes in a Batch and usually drop any awaited analysis first.
 * Analysis answers are matched by ticket, so an answer for a set-up that was left is thrown away.
 */
#include "ui/main_window/main_window_flow.h"

#include "backend/auth_manager.h"
#include "blocking/permissions_manager.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "session/dive_manager.h"
#include "session/task_history_manager.h"
#include "ui/common/setup_proposal.h"

namespace halvane {

// Checks in priority order. Before sign-in or set-up, a pending summary, then a running dive,
// still wins over the gate screens; otherwise not signed in gives signIn, and signed in but not
// set up gives permissions. Example: signed in and set up, with a summary pending and a mode
// selected → summary.
MainWindowFlow::Screen MainWindowFlow::chooseScreen(const SwitchInput &in) {
    const bool setUp = in.hasAccessibilityPermission && in.hasAutomationPermission && in.hasCompletedAppSetup;
    if (!in.isAuthenticated || !setUp) {
        // Neither gate hides a running dive or its summary: where the desktop shows no tray, this window is the only
        // way back to them (a dive can start from the hotkey before sign-in or setup).
        if (in.hasPendingSummary)
            return Screen::summary;
        if (in.hasCurrentSession)
            return Screen::activeDive;
        return in.isAuthenticated ? Screen::permissions : Screen::signIn;
    }
    // Once set up, the custom builder outranks even a pending summary or a running dive.
    if (in.showingCustomSession)
        return Screen::customSession;
    if (in.hasPendingSummary)
        return Screen::summary;
    if (in.hasCurrentSession)
        return Screen::activeDive;
    if (in.isAnalyzing)
        return Screen::analyzing;
    // Approval also needs a selected mode; without one the flow falls through to surface.
    if (in.showingApproval && in.hasSelectedMode)
        return Screen::approval;
    if (in.hasSelectedMode)
        return Screen::diveStart;
    return Screen::surface;
}

// Sign-in has its own height and no header. A summary or dive shown through a gate gets
// contentHeight. Every other screen keeps the header, and its height is set to contentHeight only
// when set up and outside the custom builder. Example: set up with the builder open → no height.
MainWindowFlow::Frame MainWindowFlow::frameFor(const SwitchInput &in) {
    const Screen screen = chooseScreen(in);
    if (screen == Screen::signIn)
        return Frame{windowWidth, signInHeight, false};
    const bool setUp = in.hasAccessibilityPermission && in.hasAutomationPermission && in.hasCompletedAppSetup;
    // A dive let through a gate shows as it does once set up.
    if (!in.isAuthenticated || !setUp) {
        if (screen == Screen::summary || screen == Screen::activeDive)
            return Frame{windowWidth, contentHeight, true};
    }
    // The session builder keeps the header (Settings, Quit) like every other screen past the sign-in.
    Frame frame{windowWidth, std::nullopt, true};
    if (!in.showingCustomSession && setUp)
        frame.height = contentHeight;
    return frame;
}

QString MainWindowFlow::goalText(const QString &anchor) {
    return SetupProposal::goalText(anchor);
}

MainWindowFlow::Analyze MainWindowFlow::analyzerFunction(AITaskAnalyzer &analyzer) {
    return SetupProposal::analyzerFunction(analyzer);
}

QStringList MainWindowFlow::resultDomains(const AnalysisResult &result) {
    return SetupProposal::resultDomains(result);
}

// Returns the IDs of the installed apps that the always-allowed rule accepts; duplicate IDs
// collapse in the set.
QSet<QString> MainWindowFlow::alwaysAllowedAmong(const QList<InstalledApp> &apps) const {
    QSet<QString> ids;
    for (const InstalledApp &app : apps)
        if (isAlwaysAllowed(app.appId))
            ids.insert(app.appId);
    return ids;
}

MainWindowFlow::MainWindowFlow(Dependencies dependencies, QObject *parent)
    : DiveSetupState(parent), m_deps(std::move(dependencies)) {
    // The always-allowed rule is handed to the base before any analysis could use it.
    setAlwaysAllowedRule(m_deps.isAlwaysAllowed);
    // The first screen and frame are stored without emitting, so a later evaluation that finds the
    // same state emits nothing.
    m_screen = chooseScreen(switchInput());
    m_frame = frame();
    const auto reevaluate = [this] { requestEvaluation(); };
    // A dive started from another window only hides the set-up, an analysis under way included: it answers into the
    // set-up, which comes back after that dive's summary.
    connect(&m_deps.engine, &DiveManager::currentSessionChanged, this, reevaluate);
    connect(&m_deps.engine, &DiveManager::pendingSessionSummaryChanged, this, reevaluate);
    connect(&m_deps.permissions, &PermissionsManager::hasAccessibilityPermissionChanged, this, reevaluate);
    connect(&m_deps.permissions, &PermissionsManager::hasAutomationPermissionChanged, this, reevaluate);
    connect(&m_deps.permissions, &PermissionsManager::hasCompletedAppSetupChanged, this, reevaluate);
    connect(&m_deps.auth, &AuthManager::isAuthenticatedChanged, this, reevaluate);
}

MainWindowFlow::~MainWindowFlow() = default;

MainWindowFlow::SwitchInput MainWindowFlow::switchInput() const {
    SwitchInput in;
    in.isAuthenticated = m_deps.auth.isAuthenticated();
    in.hasAccessibilityPermission = m_deps.permissions.hasAccessibilityPermission();
    in.hasAutomationPermission = m_deps.permissions.hasAutomationPermission();
    in.hasCompletedAppSetup = m_deps.permissions.hasCompletedAppSetup();
    in.showingCustomSession = showingCustomSession();
    in.hasPendingSummary = m_deps.engine.pendingSessionSummary().has_value();
    in.hasCurrentSession = m_deps.engine.currentSession().has_value();
    in.isAnalyzing = isAnalyzing();
    in.showingApproval = showingApproval();
    in.hasSelectedMode = selectedMode().has_value();
    return in;
}

// Switch

void MainWindowFlow::evaluateScreen() {
    // frameFor runs chooseScreen on the same snapshot, so the two agree. m_frame is stored before
    // either signal, and screenChanged comes before frameChanged.
    const SwitchInput in = switchInput();
    const Frame frame = frameFor(in);
    const Screen screen = chooseScreen(in);
    const bool frameMoved = frame != m_frame;
    m_frame = frame;
    if (screen != m_screen) {
        m_screen = screen;
        emit screenChanged(screen);
    }
    if (frameMoved)
        emit frameChanged();
}

// Fields

void MainWindowFlow::propose(SetupProposal proposal) {
    // One batch, so the apps, domains, reasoning and chain change together.
    Batch batch(*this);
    proposeApps(std::move(proposal.allowedApps), std::move(proposal.blockedApps));
    setBlockedDomains(proposal.blockedDomains);
    setAiReasoning(std::move(proposal.aiReasoning));
    setPendingAnchorChain(std::move(proposal.anchorChain));
}

// Emits only on an actual change.
void MainWindowFlow::setCustomSessionInitialDuration(int minutes) {
    if (minutes == m_customSessionInitialDuration)
        return;
    m_customSessionInitialDuration = minutes;
    emit customSessionInitialDurationChanged();
}

// Analyses

QList<InstalledApp> MainWindowFlow::installedApps() const {
    // With no provider set, the installed list is empty.
    return m_deps.installedApps ? m_deps.installedApps() : QList<InstalledApp>{};
}

void MainWindowFlow::requestAnalysis(const QString &goal, const QList<InstalledApp> &installed,
                               std::function<void(const std::optional<AnalysisResult> &)> apply) {
    // Each request takes a new ticket and becomes the only one awaited. Example: after requests 3
    // and 4, the answer to 3 finds 4 pending and is dropped.
    const quint64 ticket = ++m_analysisCounter;
    m_pendingAnalysis = ticket;
    // The QPointer drops answers that arrive after the flow is gone, so apply never runs on a
    // destroyed flow.
    AnalysisDone done = [self = QPointer(this), ticket, apply = std::move(apply)](std::optional<AnalysisResult> r) {
        if (!self)
            return;
        if (self->m_pendingAnalysis != ticket) {
            Log::line(QStringLiteral("⏭️ Analysis answer dropped: the set-up it was for was left"));
            return;
        }
        // The ticket is used up before apply runs, so a second answer with it would be dropped.
        self->m_pendingAnalysis.reset();
        apply(r);
    };
    // With no analyser set, the answer is a failure (nullopt), delivered through the event loop
    // rather than inside this call.
    if (m_deps.analyze)
        m_deps.analyze(goal, installed, std::move(done));
    else
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
}

// Acts only while an answer is awaited. It forgets the ticket, so the late answer fails the ticket
// check, and clears isAnalyzing. With nothing pending it leaves isAnalyzing as it is.
void MainWindowFlow::abandonAnalysis(const char *reason) {
    if (!m_pendingAnalysis)
        return;
    m_pendingAnalysis.reset();
    Log::line(QStringLiteral("⏭️ Analysis no longer awaited: %1").arg(QLatin1String(reason)));
    setIsAnalyzing(false);
}

// Operations

void MainWindowFlow::selectMode(const DiveMode &mode) {
    Batch batch(*this);
    abandonAnalysis("another mode was chosen");
    setSelectedMode(mode);
    // Asks the start screen to focus the anchor field.
    setAnchorFocused(true);
}

void MainWindowFlow::cancelDiveStart() {
    Batch batch(*this);
    abandonAnalysis("the dive start was cancelled");
    setSelectedMode(std::nullopt);
    setAnchor(QString());
    // Cancelling also puts the pomodoro settings back to their starting values.
    setPomodoroConfig(initialPomodoroConfig());
}

void MainWindowFlow::startAnalysis() {
    Batch batch(*this);
    abandonAnalysis("a new analysis started");
    // The goal is read now and captured, so the answer is applied with the goal it was asked for
    // even if the anchor changes meanwhile.
    const QString goal = goalText();
    setIsAnalyzing(true);
    const QList<InstalledApp> installed = installedApps();
    const QSet<QString> alwaysAllowed = alwaysAllowedAmong(installed);
    // Capturing this is covered by the QPointer check inside requestAnalysis, which runs before
    // this lambda.
    requestAnalysis(goal, installed, [this, alwaysAllowed, installed, goal](const std::optional<AnalysisResult> &r) {
        applyAnalysisResult(r, alwaysAllowed, installed, goal);
    });
}

void MainWindowFlow::applyAnalysisResult(const std::optional<AnalysisResult> &result, const QSet<QString> &alwaysAllowed,
                                   const QList<InstalledApp> &installed, const QString &goal) {
    Batch batch(*this);
    // The proposal is applied before the flags change, all in one batch.
    propose(SetupProposal::fromAnalysis(result, installed, alwaysAllowed, goal));
    setIsAnalyzing(false);
    setShowingApproval(true);
}

void MainWindowFlow::loadFromHistory(const TaskHistoryEntry &entry) {
    Batch batch(*this);
    abandonAnalysis("a recent task was loaded");
    setAnchor(entry.task);
    // The mode comes from matching the entry against the engine's dive modes.
    setSelectedMode(SetupProposal::modeForHistoryEntry(entry, m_deps.engine.diveModes()));
    propose(SetupProposal::fromHistoryEntry(entry, installedApps()));
    setShowingApproval(true);
}

void MainWindowFlow::openCustomSession() {
    Batch batch(*this);
    abandonAnalysis("the custom session builder opened");
    setShowingCustomSession(true);
}

void MainWindowFlow::loadSavedSession(const DiveMode &mode) {
    Batch batch(*this);
    abandonAnalysis("a saved session was loaded");
    setSelectedMode(mode);
    setAnchor(mode.name);
    propose(SetupProposal::fromSavedSession(mode, installedApps()));
    setShowingApproval(true);
}

// Mode and anchor are set and the builder closed before either branch runs.
void MainWindowFlow::analyzeCustomSession(const DiveMode &mode, const QString &anchor, bool useAI) {
    Batch batch(*this);
    abandonAnalysis("a custom session was handed over");
    setSelectedMode(mode);
    setAnchor(anchor);
    setShowingCustomSession(false);
    if (useAI) {
        analyzeCustomSessionWithAI(mode);
        return;
    }
    propose(SetupProposal::fromManualCustomSession(mode, anchor, installedApps()));
    setShowingApproval(true);
}

void MainWindowFlow::analyzeCustomSessionWithAI(const DiveMode &mode) {
    Batch batch(*this);
    // Reached from analyzeCustomSession, this finds nothing pending, since the call there already
    // cleared it.
    abandonAnalysis("a new analysis started");
    const QString goal = goalText();
    setIsAnalyzing(true);
    const QList<InstalledApp> installed = installedApps();
    const QSet<QString> userBlockedIDs(mode.blockedAppBundleIDs.cbegin(), mode.blockedAppBundleIDs.cend());
    const QStringList userBlockedDomains = SetupProposal::unitedInOrder(mode.blockedDomains, {});
    const QSet<QString> alwaysAllowed = alwaysAllowedAmong(installed);
    requestAnalysis(goal, installed,
                    [this, installed, userBlockedIDs, alwaysAllowed, userBlockedDomains,
                     goal](const std::optional<AnalysisResult> &r) {
                        applyCustomAnalysisResult(r, installed, userBlockedIDs, alwaysAllowed, userBlockedDomains,
                                                  goal);
                    });
}

void MainWindowFlow::applyCustomAnalysisResult(const std::optional<AnalysisResult> &result,
                                         const QList<InstalledApp> &installed, const QSet<QString> &userBlockedIDs,
                                         const QSet<QString> &alwaysAllowed, const QStringList &userBlockedDomains,
                                         const QString &goal) {
    Batch batch(*this);
    // A failed analysis still proposes a set-up, built from the user's own choices.
    if (!result)
        Log::line(QStringLiteral("⚠️ AI analysis failed for custom session, using user config + fallback"));
    propose(
        SetupProposal::fromCustomAnalysis(result, installed, userBlockedIDs, alwaysAllowed, userBlockedDomains, goal));
    if (result)
        Log::line(QStringLiteral("🔗 Custom session anchor chain created with %1 steps")
                      .arg(pendingAnchorChain() ? pendingAnchorChain()->steps.size() : 0));
    setIsAnalyzing(false);
    setShowingApproval(true);
}

void MainWindowFlow::cancelCustomSession() {
    Batch batch(*this);
    setShowingCustomSession(false);
    // Leaving the builder puts its starting duration back.
    setCustomSessionInitialDuration(initialCustomDuration);
}

void MainWindowFlow::backFromApproval() {
    Batch batch(*this);
    abandonAnalysis("the approval screen was left");
    setShowingApproval(false);
}

void MainWindowFlow::startDive(const DiveMode &mode) {
    Batch batch(*this);
    const QString goal = goalText();
    const TaskHistoryEntry entry = SetupProposal::historyEntry(goal, allowedApps(), blockedApps(), blockedDomains(),
                                                               mode, m_deps.engine.clock().now());
    // Recorded before the engine is asked to start.
    m_deps.history.addEntry(entry);

    // The engine gets the lists from the history entry, so the recorded task and the running dive
    // match.
    m_deps.engine.startEditedDive(mode, goal, entry.allowedBundleIDs, entry.blockedBundleIDs, entry.blockedDomains,
                                  pomodoroConfig());
    // A proposed anchor chain is handed to the engine only after the dive has been asked to start.
    if (pendingAnchorChain())
        m_deps.engine.setCurrentAnchorChain(pendingAnchorChain());
    // Clears the whole set-up; no analysis is left awaited.
    resetState();
}

void MainWindowFlow::resetState() {
    Batch batch(*this);
    // A dropped analysis would otherwise leave the analysing screen up for good.
    abandonAnalysis("the flow was reset");
    setSelectedMode(std::nullopt);
    setAnchor(QString());
    setShowingApproval(false);
    setShowingCustomSession(false);
    setCustomSessionInitialDuration(initialCustomDuration);
    setApps({}, {});
    setBlockedDomains({});
    setAiReasoning(std::nullopt);
    setPendingAnchorChain(std::nullopt);
}

// Clears both the summary and the pending milestone on the engine, in one batch.
void MainWindowFlow::dismissSummary() {
    Batch batch(*this);
    m_deps.engine.setPendingSessionSummary(std::nullopt);
    m_deps.engine.setPendingMilestone(std::nullopt);
}

} // namespace halvane

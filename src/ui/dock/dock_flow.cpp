/*
 * Drives the dock window's screen choice and the dive set-up state behind it. Each setter stores a
 * value and emits its own signal only on a real change. The setters that bear on the screen
 * (selected mode, approval, analysing, custom session) also call requestEvaluation, as do the
 * engine, permission and sign-in signals wired in the constructor. evaluate builds a fresh
 * SwitchInput from the dependencies and fields, then picks the screen with chooseScreen and the
 * size with frameFor. Operations open a Batch so that their many setter calls end in one
 * evaluation. Analyses carry a ticket, so an answer that arrives after its set-up was left is
 * dropped instead of applied.
 */
#include "ui/dock/dock_flow.h"

#include "backend/auth_manager.h"
#include "blocking/permissions_manager.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "session/dive_manager.h"
#include "session/task_history_manager.h"

#include <QUuid>

namespace halvane {

namespace {

// The installed applications split by bundle identifier; both lists keep the installed order.
std::pair<QList<InstalledApp>, QList<InstalledApp>> split(const QList<InstalledApp> &installed,
                                                          const std::function<bool(const InstalledApp &)> &inFirst) {
    QList<InstalledApp> first;
    QList<InstalledApp> second;
    for (const InstalledApp &app : installed)
        (inFirst(app) ? first : second).append(app);
    return {first, second};
}

// Only these two category strings count as distracting; the fallback paths use this test to decide
// which apps to block.
bool isDistractingCategory(const InstalledApp &app) {
    return app.category == QLatin1String("communication") || app.category == QLatin1String("entertainment");
}

// `first` in its order, then what `more` adds, each entry once.
QStringList unitedInOrder(const QStringList &first, const QStringList &more) {
    // Example: first [a, b, a] and more [c, b] give [a, b, c]. The set makes each membership test
    // cheap, while the list keeps the order.
    QStringList united;
    QSet<QString> seen;
    for (const QStringList *list : {&first, &more}) {
        for (const QString &domain : *list) {
            if (!seen.contains(domain)) {
                seen.insert(domain);
                united.append(domain);
            }
        }
    }
    return united;
}

} // namespace

// The checks run in priority order, so the first true condition wins. Once sign-in and permissions
// are done, a pending summary shows even while a session is current. Approval also needs a
// selected mode; without one the flow falls through to surface.
DockFlow::Screen DockFlow::chooseScreen(const SwitchInput &in) {
    if (!in.isAuthenticated)
        return Screen::signIn;
    if (!in.hasAccessibilityPermission || !in.hasAutomationPermission || !in.hasCompletedAppSetup)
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

// When signed out, the frame is fixed at windowWidth by signInHeight, with the third field false.
// Otherwise the height stays unset unless the custom session is hidden and all three permission
// checks pass, in which case it is contentHeight. The third field is true exactly when the custom
// session is hidden.
DockFlow::Frame DockFlow::frameFor(const SwitchInput &in) {
    if (!in.isAuthenticated)
        return Frame{windowWidth, signInHeight, false};
    Frame frame{windowWidth, std::nullopt, !in.showingCustomSession};
    if (!in.showingCustomSession && in.hasAccessibilityPermission && in.hasAutomationPermission &&
        in.hasCompletedAppSetup)
        frame.height = contentHeight;
    return frame;
}

QString DockFlow::goalText(const QString &anchor) {
    // Only an empty anchor gets the default; a string of spaces is passed through as it is.
    return anchor.isEmpty() ? QStringLiteral("Focus session") : anchor;
}

DockFlow::Analyze DockFlow::analyzerFunction(AITaskAnalyzer &analyzer) {
    // The analyzer is held through a QPointer, so once it is destroyed a call does nothing and
    // done is not invoked.
    QPointer<AITaskAnalyzer> guarded(&analyzer);
    return [guarded](const QString &task, const QList<InstalledApp> &apps, AnalysisDone done) {
        if (guarded)
            guarded->analyzeTask(task, apps, std::move(done));
    };
}

// Orders the result's full blocked set by priority. The explicit domains come first, then each
// named group's built-in domains (the group name is lowercased), then anything else from
// allBlockedDomains. A candidate outside the full set is dropped. Example: blockedDomains [a.com],
// one group giving [b.com, c.com] and a full set of [c.com, a.com, d.com] give [a.com, c.com,
// d.com].
QStringList DockFlow::resultDomains(const AnalysisResult &result) {
    const QStringList all = result.allBlockedDomains();
    const QSet<QString> members(all.cbegin(), all.cend());
    QStringList candidates = result.blockedDomains;
    for (const QString &group : result.blockedWebsiteGroups.value_or(QStringList{}))
        candidates += AITaskAnalyzer::builtInGroupDomains(group.toLower());
    QStringList ordered;
    for (const QString &domain : unitedInOrder(candidates, all))
        if (members.contains(domain))
            ordered.append(domain);
    return ordered;
}

DockFlow::DockFlow(Dependencies dependencies, QObject *parent) : QObject(parent), m_deps(std::move(dependencies)) {
    // Seeded here so the first engineSessionChanged compares against the real starting state. The
    // initial screen is set directly, without emitting screenChanged.
    m_hadSession = m_deps.engine.currentSession().has_value();
    m_screen = chooseScreen(switchInput());
    m_frame = frame();
    const auto reevaluate = [this] { requestEvaluation(); };
    // Session changes go through engineSessionChanged rather than straight to reevaluate, because
    // the start of a session must also drop any awaited analysis.
    connect(&m_deps.engine, &DiveManager::currentSessionChanged, this, &DockFlow::engineSessionChanged);
    connect(&m_deps.engine, &DiveManager::pendingSessionSummaryChanged, this, reevaluate);
    connect(&m_deps.permissions, &PermissionsManager::hasAccessibilityPermissionChanged, this, reevaluate);
    connect(&m_deps.permissions, &PermissionsManager::hasAutomationPermissionChanged, this, reevaluate);
    connect(&m_deps.permissions, &PermissionsManager::hasCompletedAppSetupChanged, this, reevaluate);
    connect(&m_deps.auth, &AuthManager::isAuthenticatedChanged, this, reevaluate);
}

DockFlow::~DockFlow() = default;

DockFlow::SwitchInput DockFlow::switchInput() const {
    // Every input is read fresh on each call; nothing is cached between evaluations.
    SwitchInput in;
    in.isAuthenticated = m_deps.auth.isAuthenticated();
    in.hasAccessibilityPermission = m_deps.permissions.hasAccessibilityPermission();
    in.hasAutomationPermission = m_deps.permissions.hasAutomationPermission();
    in.hasCompletedAppSetup = m_deps.permissions.hasCompletedAppSetup();
    in.showingCustomSession = m_showingCustomSession;
    in.hasPendingSummary = m_deps.engine.pendingSessionSummary().has_value();
    in.hasCurrentSession = m_deps.engine.currentSession().has_value();
    in.isAnalyzing = m_isAnalyzing;
    in.showingApproval = m_showingApproval;
    in.hasSelectedMode = m_selectedMode.has_value();
    return in;
}

// Switch

DockFlow::Batch::Batch(DockFlow &flow) : m_flow(&flow) {
    // Batches nest. The depth counts open batches, and only the outermost one to close runs a
    // wanted evaluation.
    ++flow.m_batchDepth;
}

DockFlow::Batch::~Batch() {
    if (!m_flow)
        return;
    // If nothing asked for an evaluation while the batch was open, closing it does no work.
    if (--m_flow->m_batchDepth == 0 && m_flow->m_evaluationWanted)
        m_flow->evaluate();
}

void DockFlow::requestEvaluation() {
    // Inside a batch the request is only noted; evaluate then runs once, when the last batch
    // closes.
    if (m_batchDepth > 0) {
        m_evaluationWanted = true;
        return;
    }
    evaluate();
}

void DockFlow::evaluate() {
    // Cleared up front, because this run covers every request noted so far.
    m_evaluationWanted = false;
    const SwitchInput in = switchInput();
    const Frame frame = frameFor(in);
    const Screen screen = chooseScreen(in);
    // The frame change is worked out before m_frame is overwritten. screenChanged goes out before
    // frameChanged, and each fires only when its value actually differs.
    const bool frameMoved = frame != m_frame;
    m_frame = frame;
    if (screen != m_screen) {
        m_screen = screen;
        emit screenChanged(screen);
    }
    if (frameMoved)
        emit frameChanged();
}

void DockFlow::engineSessionChanged() {
    const bool hasSession = m_deps.engine.currentSession().has_value();
    // An awaited analysis is dropped only on the step from no session to a session. The Batch
    // holds back the screen update from setIsAnalyzing until the end of this block.
    if (hasSession && !m_hadSession && m_pendingAnalysis) {
        Batch batch(*this);
        abandonAnalysis("a dive started");
    }
    // Updated after the check, so the next call compares against this state.
    m_hadSession = hasSession;
    requestEvaluation();
}

// Fields

void DockFlow::setAnchor(const QString &anchor) {
    if (anchor == m_anchor)
        return;
    m_anchor = anchor;
    emit anchorChanged();
}

void DockFlow::setAllowedApps(const QList<InstalledApp> &apps) {
    if (apps == m_allowedApps)
        return;
    m_allowedApps = apps;
    emit appsChanged();
}

void DockFlow::setBlockedApps(const QList<InstalledApp> &apps) {
    if (apps == m_blockedApps)
        return;
    m_blockedApps = apps;
    emit appsChanged();
}

// Both lists are replaced together, and appsChanged fires once instead of twice.
void DockFlow::setApps(QList<InstalledApp> allowed, QList<InstalledApp> blocked) {
    if (allowed == m_allowedApps && blocked == m_blockedApps)
        return;
    m_allowedApps = std::move(allowed);
    m_blockedApps = std::move(blocked);
    emit appsChanged();
}

void DockFlow::setBlockedDomains(const QStringList &domains) {
    if (domains == m_blockedDomains)
        return;
    m_blockedDomains = domains;
    emit blockedDomainsChanged();
}

void DockFlow::setPomodoroConfig(const PomodoroConfig &config) {
    if (config == m_pomodoroConfig)
        return;
    m_pomodoroConfig = config;
    emit pomodoroConfigChanged();
}

void DockFlow::setAnchorFocused(bool focused) {
    if (focused == m_isAnchorFocused)
        return;
    m_isAnchorFocused = focused;
    emit isAnchorFocusedChanged();
}

void DockFlow::setSelectedMode(std::optional<DiveMode> mode) {
    // Modes compare by id alone; a changed record under the same id is still a change for the screens.
    const bool same = mode.has_value() == m_selectedMode.has_value() &&
                      (!mode || (mode->id == m_selectedMode->id && mode->toJson() == m_selectedMode->toJson()));
    if (same)
        return;
    m_selectedMode = std::move(mode);
    emit selectedModeChanged();
    requestEvaluation();
}

void DockFlow::setShowingApproval(bool showing) {
    if (showing == m_showingApproval)
        return;
    m_showingApproval = showing;
    emit showingApprovalChanged();
    requestEvaluation();
}

void DockFlow::setIsAnalyzing(bool analyzing) {
    if (analyzing == m_isAnalyzing)
        return;
    m_isAnalyzing = analyzing;
    emit isAnalyzingChanged();
    requestEvaluation();
}

void DockFlow::setAiReasoning(std::optional<QString> reasoning) {
    if (reasoning == m_aiReasoning)
        return;
    m_aiReasoning = std::move(reasoning);
    emit aiReasoningChanged();
}

void DockFlow::setPendingAnchorChain(std::optional<AnchorChain> chain) {
    if (chain == m_pendingAnchorChain)
        return;
    m_pendingAnchorChain = std::move(chain);
    emit pendingAnchorChainChanged();
}

void DockFlow::setShowingCustomSession(bool showing) {
    if (showing == m_showingCustomSession)
        return;
    m_showingCustomSession = showing;
    emit showingCustomSessionChanged();
    requestEvaluation();
}

void DockFlow::setCustomSessionInitialDuration(int minutes) {
    if (minutes == m_customSessionInitialDuration)
        return;
    m_customSessionInitialDuration = minutes;
    emit customSessionInitialDurationChanged();
}

// Analyses

void DockFlow::requestAnalysis(const QString &goal, const QList<InstalledApp> &installed,
                               std::function<void(const std::optional<AnalysisResult> &)> apply) {
    // Each request takes a new ticket and makes it the awaited one, so any earlier request still
    // in flight becomes stale.
    const quint64 ticket = ++m_analysisCounter;
    m_pendingAnalysis = ticket;
    AnalysisDone done = [self = QPointer(this), ticket, apply = std::move(apply)](std::optional<AnalysisResult> r) {
        // The answer is dropped if the flow has been destroyed.
        if (!self)
            return;
        // A ticket mismatch means the request was abandoned or superseded; its answer is logged
        // and ignored.
        if (self->m_pendingAnalysis != ticket) {
            Log::line(QStringLiteral("⏭️ Analysis answer dropped: the set-up it was for was left"));
            return;
        }
        // Cleared before apply, so the apply code sees no analysis pending.
        self->m_pendingAnalysis.reset();
        apply(r);
    };
    // Without an analyzer function the answer is nullopt, which leads to the fallback path. It is
    // delivered through the event queue, so apply runs only after this call and its caller's Batch
    // have finished.
    if (m_deps.analyze)
        m_deps.analyze(goal, installed, std::move(done));
    else
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
}

void DockFlow::abandonAnalysis(const char *reason) {
    // Does nothing when no analysis is awaited, so every operation can call it first. Otherwise
    // the ticket is cleared, which makes the outstanding answer stale, and the analysing flag
    // drops.
    if (!m_pendingAnalysis)
        return;
    m_pendingAnalysis.reset();
    Log::line(QStringLiteral("⏭️ Analysis no longer awaited: %1").arg(QLatin1String(reason)));
    setIsAnalyzing(false);
}

// Operations

void DockFlow::selectMode(const DiveMode &mode) {
    Batch batch(*this);
    // Choosing a mode drops any awaited analysis and sets the anchor-focused flag; one evaluation
    // covers all of it.
    abandonAnalysis("another mode was chosen");
    setSelectedMode(mode);
    setAnchorFocused(true);
}

void DockFlow::cancelDiveStart() {
    Batch batch(*this);
    abandonAnalysis("the dive start was cancelled");
    // Clears the selection, anchor and Pomodoro settings; with no mode selected, chooseScreen no
    // longer lands on dive start.
    setSelectedMode(std::nullopt);
    setAnchor(QString());
    setPomodoroConfig(initialPomodoroConfig());
}

void DockFlow::startAnalysis() {
    Batch batch(*this);
    abandonAnalysis("a new analysis started");
    const QString goal = goalText();
    // Set before the request, because an answer that arrives synchronously clears it again inside
    // this same batch.
    setIsAnalyzing(true);
    // The installed apps and the always-allowed set are read now and captured, so the answer is
    // applied to the apps as they were when the request was made.
    const QList<InstalledApp> installed = m_deps.installedApps ? m_deps.installedApps() : QList<InstalledApp>{};
    const QSet<QString> alwaysAllowed = m_deps.alwaysAllowed ? m_deps.alwaysAllowed() : QSet<QString>{};
    // The raw this is only reached after the QPointer check inside requestAnalysis's done
    // callback.
    requestAnalysis(goal, installed, [this, alwaysAllowed, installed, goal](const std::optional<AnalysisResult> &r) {
        applyAnalysisResult(r, alwaysAllowed, installed, goal);
    });
}

void DockFlow::applyAnalysisResult(const std::optional<AnalysisResult> &result, const QSet<QString> &alwaysAllowed,
                                   const QList<InstalledApp> &installed, const QString &goal) {
    Batch batch(*this);
    if (result) {
        // An app is allowed when the result lists its bundle id or it is always allowed; every
        // other installed app is blocked.
        QSet<QString> allowed(result->allowedApps.cbegin(), result->allowedApps.cend());
        allowed.unite(alwaysAllowed);
        auto [allowedApps, blockedApps] =
            split(installed, [&allowed](const InstalledApp &app) { return allowed.contains(app.bundleID); });
        setApps(std::move(allowedApps), std::move(blockedApps));
        setBlockedDomains(resultDomains(*result));
        setAiReasoning(result->reasoning);
        setPendingAnchorChain(result->makeAnchorChain(goal));
    } else {
        // Without a result, every installed app outside the distracting categories is allowed,
        // plus the always-allowed ones. The fallback domains and the default chain fill in the
        // rest.
        QSet<QString> allowed = alwaysAllowed;
        for (const InstalledApp &app : installed)
            if (!isDistractingCategory(app))
                allowed.insert(app.bundleID);
        auto [allowedApps, blockedApps] =
            split(installed, [&allowed](const InstalledApp &app) { return allowed.contains(app.bundleID); });
        setApps(std::move(allowedApps), std::move(blockedApps));
        setBlockedDomains(fallbackBlockedDomains());
        setAiReasoning(std::nullopt);
        setPendingAnchorChain(defaultAnchorChain(goal));
    }
    // Both paths finish by leaving the analysing state and raising approval. Inside the batch this
    // gives one evaluation, which lands on approval when a mode is selected.
    setIsAnalyzing(false);
    setShowingApproval(true);
}

void DockFlow::loadFromHistory(const TaskHistoryEntry &entry) {
    Batch batch(*this);
    abandonAnalysis("a recent task was loaded");
    setAnchor(entry.task);
    const QList<DiveMode> &modes = m_deps.engine.diveModes();
    std::optional<DiveMode> mode;
    // The entry's mode is used if the engine still lists it; otherwise the first listed mode is
    // used. With no modes at all none is selected, and the approval screen cannot show.
    if (entry.modeID) {
        const auto it = std::find_if(modes.cbegin(), modes.cend(),
                                     [&entry](const DiveMode &candidate) { return candidate.id == *entry.modeID; });
        if (it != modes.cend())
            mode = *it;
    }
    if (!mode && !modes.isEmpty())
        mode = modes.first();
    setSelectedMode(mode);
    const QList<InstalledApp> installed = m_deps.installedApps ? m_deps.installedApps() : QList<InstalledApp>{};
    const QSet<QString> allowedIDs(entry.allowedBundleIDs.cbegin(), entry.allowedBundleIDs.cend());
    const QSet<QString> blockedIDs(entry.blockedBundleIDs.cbegin(), entry.blockedBundleIDs.cend());
    QList<InstalledApp> allowed;
    QList<InstalledApp> blocked;
    QList<InstalledApp> unknown;
    // An installed app in neither stored list counts as blocked and is placed after the apps
    // stored as blocked. Stored ids whose apps are no longer installed are dropped.
    for (const InstalledApp &app : installed) {
        if (allowedIDs.contains(app.bundleID))
            allowed.append(app);
        if (blockedIDs.contains(app.bundleID))
            blocked.append(app);
        else if (!allowedIDs.contains(app.bundleID))
            unknown.append(app);
    }
    setApps(std::move(allowed), blocked + unknown);
    setBlockedDomains(entry.blockedDomains);
    setAiReasoning(historyReasoning());
    setPendingAnchorChain(defaultAnchorChain(entry.task));
    setShowingApproval(true);
}

void DockFlow::openCustomSession() {
    Batch batch(*this);
    abandonAnalysis("the custom session builder opened");
    setShowingCustomSession(true);
}

void DockFlow::loadSavedSession(const DiveMode &mode) {
    Batch batch(*this);
    abandonAnalysis("a saved session was loaded");
    setSelectedMode(mode);
    setAnchor(mode.name);
    const QList<InstalledApp> installed = m_deps.installedApps ? m_deps.installedApps() : QList<InstalledApp>{};
    const QSet<QString> blocked(mode.blockedAppBundleIDs.cbegin(), mode.blockedAppBundleIDs.cend());
    // The predicate picks blocked apps, so the pair comes back blocked first. The names are bound
    // in that order and passed to setApps allowed first.
    auto [blockedApps, allowedApps] =
        split(installed, [&blocked](const InstalledApp &app) { return blocked.contains(app.bundleID); });
    setApps(std::move(allowedApps), std::move(blockedApps));
    setBlockedDomains(mode.blockedDomains);
    setAiReasoning(savedSessionReasoning(mode.name));
    setPendingAnchorChain(defaultAnchorChain(mode.name));
    setShowingApproval(true);
}

void DockFlow::analyzeCustomSession(const DiveMode &mode, const QString &anchor, bool useAI) {
    Batch batch(*this);
    abandonAnalysis("a custom session was handed over");
    setSelectedMode(mode);
    setAnchor(anchor);
    setShowingCustomSession(false);
    // With useAI the rest is left to an analysis; otherwise the mode's own blocked apps and
    // domains are used as given.
    if (useAI) {
        // That call opens its own batch and abandons again, which does nothing here because this
        // call already did. It reads the anchor that was just set.
        analyzeCustomSessionWithAI(mode);
        return;
    }
    const QList<InstalledApp> installed = m_deps.installedApps ? m_deps.installedApps() : QList<InstalledApp>{};
    const QSet<QString> blocked(mode.blockedAppBundleIDs.cbegin(), mode.blockedAppBundleIDs.cend());
    auto [blockedApps, allowedApps] =
        split(installed, [&blocked](const InstalledApp &app) { return blocked.contains(app.bundleID); });
    setApps(std::move(allowedApps), std::move(blockedApps));
    setBlockedDomains(mode.blockedDomains);
    setAiReasoning(manualReasoning());
    setPendingAnchorChain(defaultAnchorChain(anchor));
    setShowingApproval(true);
}

void DockFlow::analyzeCustomSessionWithAI(const DiveMode &mode) {
    Batch batch(*this);
    abandonAnalysis("a new analysis started");
    const QString goal = goalText();
    setIsAnalyzing(true);
    const QList<InstalledApp> installed = m_deps.installedApps ? m_deps.installedApps() : QList<InstalledApp>{};
    const QSet<QString> userBlockedIDs(mode.blockedAppBundleIDs.cbegin(), mode.blockedAppBundleIDs.cend());
    // Uniting with an empty list only removes repeated domains and keeps the first order.
    const QStringList userBlockedDomains = unitedInOrder(mode.blockedDomains, {});
    const QSet<QString> alwaysAllowed = m_deps.alwaysAllowed ? m_deps.alwaysAllowed() : QSet<QString>{};
    requestAnalysis(goal, installed,
                    [this, installed, userBlockedIDs, alwaysAllowed, userBlockedDomains,
                     goal](const std::optional<AnalysisResult> &r) {
                        applyCustomAnalysisResult(r, installed, userBlockedIDs, alwaysAllowed, userBlockedDomains,
                                                  goal);
                    });
}

void DockFlow::applyCustomAnalysisResult(const std::optional<AnalysisResult> &result,
                                         const QList<InstalledApp> &installed, const QSet<QString> &userBlockedIDs,
                                         const QSet<QString> &alwaysAllowed, const QStringList &userBlockedDomains,
                                         const QString &goal) {
    Batch batch(*this);
    // Blocking only grows from the user's own set. With a result, every installed app the result
    // does not allow is added; without one, the distracting-category apps are added. Example: the
    // user blocks {x}, always-allowed is {x, y}, the result allows {z} and x, y, z, w are
    // installed. Blocked becomes {x, y, w}; the loop below removes y, leaving x and w blocked and
    // y and z allowed.
    QSet<QString> blocked = userBlockedIDs;
    if (result) {
        const QSet<QString> allowedByResult(result->allowedApps.cbegin(), result->allowedApps.cend());
        for (const InstalledApp &app : installed)
            if (!allowedByResult.contains(app.bundleID))
                blocked.insert(app.bundleID);
    } else {
        Log::line(QStringLiteral("⚠️ AI analysis failed for custom session, using user config + fallback"));
        for (const InstalledApp &app : installed)
            if (isDistractingCategory(app))
                blocked.insert(app.bundleID);
    }
    // The user's own choices stay blocked; an always-allowed app the user did not block is never blocked.
    for (const QString &id : alwaysAllowed)
        if (!userBlockedIDs.contains(id))
            blocked.remove(id);
    auto [blockedApps, allowedApps] =
        split(installed, [&blocked](const InstalledApp &app) { return blocked.contains(app.bundleID); });
    setApps(std::move(allowedApps), std::move(blockedApps));
    if (result) {
        // The user's domains come first and the result's ordered domains follow, each listed once.
        setBlockedDomains(unitedInOrder(userBlockedDomains, resultDomains(*result)));
        setAiReasoning(customReasoning(result->reasoning));
        setPendingAnchorChain(result->makeAnchorChain(goal));
        Log::line(QStringLiteral("🔗 Custom session anchor chain created with %1 steps")
                      .arg(m_pendingAnchorChain ? m_pendingAnchorChain->steps.size() : 0));
    } else {
        setBlockedDomains(unitedInOrder(userBlockedDomains, fallbackBlockedDomains()));
        setAiReasoning(std::nullopt);
        setPendingAnchorChain(defaultAnchorChain(goal));
    }
    setIsAnalyzing(false);
    setShowingApproval(true);
}

void DockFlow::cancelCustomSession() {
    // Closes the builder and restores the default duration; unlike the other operations, it leaves
    // any awaited analysis alone.
    Batch batch(*this);
    setShowingCustomSession(false);
    setCustomSessionInitialDuration(initialCustomDuration);
}

void DockFlow::backFromApproval() {
    Batch batch(*this);
    abandonAnalysis("the approval screen was left");
    // The chosen mode, apps and domains are kept, so the screen returns to dive start when a mode
    // is selected.
    setShowingApproval(false);
}

void DockFlow::startDive(const DiveMode &mode) {
    Batch batch(*this);
    const QString goal = goalText();
    // The ids and domains are copied out before the engine call, because resetState at the end
    // clears the lists they come from.
    QStringList allowedIDs;
    for (const InstalledApp &app : m_allowedApps)
        allowedIDs.append(app.bundleID);
    QStringList blockedIDs;
    for (const InstalledApp &app : m_blockedApps)
        blockedIDs.append(app.bundleID);
    const QStringList domains = m_blockedDomains;

    TaskHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.task = goal;
    entry.allowedBundleIDs = allowedIDs;
    entry.blockedBundleIDs = blockedIDs;
    entry.blockedDomains = domains;
    entry.modeID = mode.id;
    entry.duration = mode.durationMinutes;
    entry.timestamp = m_deps.engine.clock().now();
    // Recorded before the engine is asked to start.
    m_deps.history.addEntry(entry);

    m_deps.engine.startEditedDive(mode, goal, allowedIDs, blockedIDs, domains, m_pomodoroConfig);
    // The chain is handed over before resetState, which clears m_pendingAnchorChain.
    if (m_pendingAnchorChain)
        m_deps.engine.setCurrentAnchorChain(m_pendingAnchorChain);
    // Any evaluation requested during startEditedDive or the reset waits for this batch, so the
    // screen is chosen once from the final state.
    resetState();
}

void DockFlow::resetState() {
    Batch batch(*this);
    // A dropped analysis would otherwise leave the analysing screen up for good.
    abandonAnalysis("the flow was reset");
    // Returns every set-up field to its starting value. With no mode, approval or builder,
    // chooseScreen falls to surface unless a session, a summary or a missing permission takes
    // priority.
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

void DockFlow::dismissSummary() {
    Batch batch(*this);
    // Clears the summary and milestone held by the engine. Any evaluation requested while this
    // batch is open waits until it closes.
    m_deps.engine.setPendingSessionSummary(std::nullopt);
    m_deps.engine.setPendingMilestone(std::nullopt);
}

} // namespace halvane

#include "ui/popover/popover_flow.h"

#include "blocking/permissions_manager.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "session/dive_manager.h"
#include "session/task_history_manager.h"

#include <QSet>

namespace halvane {

namespace {

QStringList bundleIDs(const QList<InstalledApp> &apps) {
    QStringList ids;
    ids.reserve(apps.size());
    for (const InstalledApp &app : apps)
        ids.append(app.bundleID);
    return ids;
}

bool isFallbackBlocked(const InstalledApp &app) {
    return app.category == QLatin1String("communication") || app.category == QLatin1String("entertainment");
}

} // namespace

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
    return anchor.isEmpty() ? QStringLiteral("Focus session") : anchor;
}

PopoverFlow::Analyze PopoverFlow::analyzerFunction(AITaskAnalyzer &analyzer) {
    QPointer<AITaskAnalyzer> target(&analyzer);
    return [target](const QString &task, const QList<InstalledApp> &apps, AnalysisDone done) {
        if (!target) {
            done(std::nullopt);
            return;
        }
        target->analyzeTask(task, apps, std::move(done));
    };
}

PopoverFlow::PopoverFlow(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    connect(&m_deps.permissions, &PermissionsManager::hasAccessibilityPermissionChanged, this,
            &PopoverFlow::requestEvaluation);
    connect(&m_deps.engine, &DiveManager::pendingSessionSummaryChanged, this, &PopoverFlow::requestEvaluation);
    connect(&m_deps.engine, &DiveManager::currentSessionChanged, this, &PopoverFlow::requestEvaluation);
    m_screen = chooseScreen({m_deps.permissions.hasAccessibilityPermission(), false,
                             m_deps.engine.pendingSessionSummary().has_value(),
                             m_deps.engine.currentSession().has_value(), false, false, false});
}

PopoverFlow::~PopoverFlow() = default;

PopoverFlow::Batch::Batch(PopoverFlow &flow) : m_flow(&flow) {
    ++flow.m_batchDepth;
}

PopoverFlow::Batch::~Batch() {
    if (!m_flow)
        return;
    if (--m_flow->m_batchDepth == 0 && m_flow->m_evaluationWanted)
        m_flow->evaluateScreen();
}

void PopoverFlow::requestEvaluation() {
    if (m_batchDepth > 0) {
        m_evaluationWanted = true;
        return;
    }
    evaluateScreen();
}

void PopoverFlow::evaluateScreen() {
    m_evaluationWanted = false;
    const Screen next =
        chooseScreen({m_deps.permissions.hasAccessibilityPermission(), m_showingCustomSession,
                      m_deps.engine.pendingSessionSummary().has_value(), m_deps.engine.currentSession().has_value(),
                      m_isAnalyzing, m_showingApproval, m_selectedMode.has_value()});
    if (next == m_screen)
        return;
    m_screen = next;
    Q_EMIT screenChanged(next);
}

// Bindings and private setters: each announces a change and asks for the switch.

void PopoverFlow::setAnchor(const QString &anchor) {
    if (m_anchor == anchor)
        return;
    m_anchor = anchor;
    Q_EMIT anchorChanged();
}

void PopoverFlow::setAllowedApps(const QList<InstalledApp> &apps) {
    if (m_allowedApps == apps)
        return;
    m_allowedApps = apps;
    Q_EMIT appsChanged();
}

void PopoverFlow::setBlockedApps(const QList<InstalledApp> &apps) {
    if (m_blockedApps == apps)
        return;
    m_blockedApps = apps;
    Q_EMIT appsChanged();
}

void PopoverFlow::setBlockedDomains(const QStringList &domains) {
    if (m_blockedDomains == domains)
        return;
    m_blockedDomains = domains;
    Q_EMIT blockedDomainsChanged();
}

void PopoverFlow::setPomodoroConfig(const PomodoroConfig &config) {
    if (m_pomodoroConfig == config)
        return;
    m_pomodoroConfig = config;
    Q_EMIT pomodoroConfigChanged();
}

void PopoverFlow::setAnchorFocused(bool focused) {
    if (m_isAnchorFocused == focused)
        return;
    m_isAnchorFocused = focused;
    Q_EMIT isAnchorFocusedChanged();
}

void PopoverFlow::setSelectedMode(std::optional<DiveMode> mode) {
    // Modes compare by id alone; a changed mode with the same id must still reach the screens.
    const bool same = m_selectedMode.has_value() == mode.has_value() &&
                      (!mode || (m_selectedMode->id == mode->id && m_selectedMode->toJson() == mode->toJson()));
    if (same)
        return;
    m_selectedMode = std::move(mode);
    Q_EMIT selectedModeChanged();
    requestEvaluation();
}

void PopoverFlow::setShowingApproval(bool showing) {
    if (m_showingApproval == showing)
        return;
    m_showingApproval = showing;
    Q_EMIT showingApprovalChanged();
    requestEvaluation();
}

void PopoverFlow::setIsAnalyzing(bool analyzing) {
    if (m_isAnalyzing == analyzing)
        return;
    m_isAnalyzing = analyzing;
    Q_EMIT isAnalyzingChanged();
    requestEvaluation();
}

void PopoverFlow::setAiReasoning(std::optional<QString> reasoning) {
    if (m_aiReasoning == reasoning)
        return;
    m_aiReasoning = std::move(reasoning);
    Q_EMIT aiReasoningChanged();
}

void PopoverFlow::setPendingAnchorChain(std::optional<AnchorChain> chain) {
    if (m_pendingAnchorChain == chain)
        return;
    m_pendingAnchorChain = std::move(chain);
    Q_EMIT pendingAnchorChainChanged();
}

void PopoverFlow::setShowingCustomSession(bool showing) {
    Batch batch(*this);
    if (m_showingCustomSession == showing)
        return;
    m_showingCustomSession = showing;
    Q_EMIT showingCustomSessionChanged();
    requestEvaluation();
}

// Small handlers

void PopoverFlow::selectMode(const DiveMode &mode) {
    Batch batch(*this);
    setSelectedMode(mode);
    setAnchorFocused(true);
}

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

void PopoverFlow::dismissSummary() {
    Batch batch(*this);
    m_deps.engine.setPendingSessionSummary(std::nullopt);
    m_deps.engine.setPendingMilestone(std::nullopt);
}

// Flows

QList<InstalledApp> PopoverFlow::installedApps() const {
    return m_deps.installedApps ? m_deps.installedApps() : QList<InstalledApp>{};
}

void PopoverFlow::analyze(const QString &task, const QList<InstalledApp> &apps, AnalysisDone done) {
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
    QPointer<PopoverFlow> self(this);
    // The answer is applied whenever it comes, with the task and applications taken now.
    analyze(task, apps, [self, apps, task](std::optional<AnalysisResult> result) {
        if (self)
            self->applyAnalysisResult(result, apps, task);
    });
}

void PopoverFlow::applyAnalysisResult(const std::optional<AnalysisResult> &result, const QList<InstalledApp> &apps,
                                      const QString &task) {
    Batch batch(*this);
    QList<InstalledApp> allowed;
    QList<InstalledApp> blocked;
    if (result) {
        const QSet<QString> allowedIDs(result->allowedApps.cbegin(), result->allowedApps.cend());
        for (const InstalledApp &app : apps)
            (allowedIDs.contains(app.bundleID) ? allowed : blocked).append(app);
        setAllowedApps(allowed);
        setBlockedApps(blocked);
        setBlockedDomains(result->allBlockedDomains());
        setAiReasoning(result->reasoning);
        setPendingAnchorChain(result->makeAnchorChain(task));
        Log::line(QStringLiteral("🔗 Anchor chain created with %1 steps").arg(m_pendingAnchorChain->steps.size()));
    } else {
        Log::line(QStringLiteral("⚠️ AI analysis failed, using fallback"));
        for (const InstalledApp &app : apps)
            (isFallbackBlocked(app) ? blocked : allowed).append(app);
        setBlockedApps(blocked);
        setAllowedApps(allowed);
        setBlockedDomains(halvane::fallbackBlockedDomains());
        setAiReasoning(std::nullopt);
        setPendingAnchorChain(halvane::defaultAnchorChain(task));
    }
    setIsAnalyzing(false);
    setShowingApproval(true);
}

void PopoverFlow::loadHistoryEntry(const TaskHistoryEntry &entry) {
    Batch batch(*this);
    setAnchor(entry.task);
    const QList<DiveMode> &modes = m_deps.engine.diveModes();
    std::optional<DiveMode> mode;
    if (entry.modeID) {
        for (const DiveMode &candidate : modes) {
            if (candidate.id == *entry.modeID) {
                mode = candidate;
                break;
            }
        }
    }
    if (!mode && !modes.isEmpty())
        mode = modes.first();
    setSelectedMode(mode);

    const QList<InstalledApp> apps = installedApps();
    const QSet<QString> allowedIDs(entry.allowedBundleIDs.cbegin(), entry.allowedBundleIDs.cend());
    const QSet<QString> blockedIDs(entry.blockedBundleIDs.cbegin(), entry.blockedBundleIDs.cend());
    QList<InstalledApp> allowed;
    QList<InstalledApp> blocked;
    QList<InstalledApp> unknown; // installed since the entry was made: blocked, after the named ones
    for (const InstalledApp &app : apps) {
        if (allowedIDs.contains(app.bundleID))
            allowed.append(app);
        if (blockedIDs.contains(app.bundleID))
            blocked.append(app);
        else if (!allowedIDs.contains(app.bundleID))
            unknown.append(app);
    }
    setAllowedApps(allowed);
    setBlockedApps(blocked + unknown);
    setBlockedDomains(entry.blockedDomains);
    setAiReasoning(QStringLiteral("Loaded from history"));
    setPendingAnchorChain(halvane::defaultAnchorChain(entry.task));
    setShowingApproval(true);
}

void PopoverFlow::loadSavedSession(const DiveMode &mode) {
    Batch batch(*this);
    setSelectedMode(mode);
    setAnchor(mode.name);
    const QList<InstalledApp> apps = installedApps();
    const QSet<QString> blockedIDs(mode.blockedAppBundleIDs.cbegin(), mode.blockedAppBundleIDs.cend());
    QList<InstalledApp> allowed;
    QList<InstalledApp> blocked;
    for (const InstalledApp &app : apps)
        (blockedIDs.contains(app.bundleID) ? blocked : allowed).append(app);
    setAllowedApps(allowed);
    setBlockedApps(blocked);
    setBlockedDomains(mode.blockedDomains);
    setAiReasoning(QStringLiteral("Loaded from saved session: ") + mode.name);
    setPendingAnchorChain(halvane::defaultAnchorChain(mode.name));
    setShowingApproval(true);
}

void PopoverFlow::startDive(const DiveMode &mode) {
    Batch batch(*this);
    const QString task = taskText();
    const QStringList allowedIDs = bundleIDs(m_allowedApps);
    const QStringList blockedIDs = bundleIDs(m_blockedApps);
    const QStringList domains = m_blockedDomains;

    DiveManager &engine = m_deps.engine;
    const std::optional<QUuid> runningBefore =
        engine.currentSession() ? std::optional<QUuid>(engine.currentSession()->id) : std::nullopt;
    engine.startEditedDive(mode, task, allowedIDs, blockedIDs, domains, m_pomodoroConfig);
    const bool started = engine.currentSession() && (!runningBefore || engine.currentSession()->id != *runningBefore);

    // A refused start (a dive already runs) keeps that dive's chain and records no dive that never ran.
    if (started) {
        TaskHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.task = task;
        entry.allowedBundleIDs = allowedIDs;
        entry.blockedBundleIDs = blockedIDs;
        entry.blockedDomains = domains;
        entry.modeID = mode.id;
        entry.duration = mode.durationMinutes;
        entry.timestamp = engine.clock().now();
        m_deps.history.addEntry(entry);
        if (m_pendingAnchorChain)
            engine.setCurrentAnchorChain(m_pendingAnchorChain);
    }
    resetState();
}

void PopoverFlow::resetState() {
    Batch batch(*this);
    setSelectedMode(std::nullopt);
    setAnchor(QString());
    setShowingApproval(false);
    if (m_showingCustomSession) {
        m_showingCustomSession = false;
        Q_EMIT showingCustomSessionChanged();
        requestEvaluation();
    }
    setAllowedApps({});
    setBlockedApps({});
    setBlockedDomains({});
    setAiReasoning(std::nullopt);
    setPendingAnchorChain(std::nullopt);
}

} // namespace halvane

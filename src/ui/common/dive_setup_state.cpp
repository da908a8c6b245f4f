/*
 * Holds the dive set-up values the flows share, and emits one change signal per value, skipping a
 * setter whose value is unchanged. The setters for the values that steer which step shows (mode,
 * approval, analysis, custom session) also call requestEvaluation. That runs the derived flow's
 * evaluateScreen at once, or, while a Batch is open, when the outermost Batch is destroyed. Every
 * change to the app lists goes through setApps, which moves always-allowed apps from blocked to
 * allowed, so the bindings, the rule setter and proposeApps all keep that rule.
 */
#include "ui/common/dive_setup_state.h"

#include "session/always_allowed_apps.h"

#include <algorithm>

namespace halvane {

DiveSetupState::DiveSetupState(QObject *parent) : QObject(parent) {}

DiveSetupState::~DiveSetupState() = default;

// Batches nest by counting: each one raises the depth and its destructor lowers it.
DiveSetupState::Batch::Batch(DiveSetupState &state) : m_state(&state) {
    ++state.m_batchDepth;
}

DiveSetupState::Batch::~Batch() {
    // m_state is a QPointer, so a Batch that outlives its state does nothing when it ends.
    if (!m_state)
        return;
    // Only the Batch that brings the depth to zero evaluates, and only if a setter asked
    // meanwhile; for example, two steering setters inside one Batch give a single evaluateScreen
    // call.
    if (--m_state->m_batchDepth == 0 && m_state->m_evaluationWanted)
        m_state->evaluateNow();
}

void DiveSetupState::requestEvaluation() {
    if (m_batchDepth > 0) {
        m_evaluationWanted = true;
        return;
    }
    evaluateNow();
}

void DiveSetupState::evaluateNow() {
    // The request is cleared before evaluating, so a request raised during evaluateScreen is
    // recorded afresh rather than wiped out afterwards.
    m_evaluationWanted = false;
    evaluateScreen();
}

// Bindings and setters: each announces a change; those the switch reads also ask for it.

void DiveSetupState::setAnchor(const QString &anchor) {
    if (m_anchor == anchor)
        return;
    m_anchor = anchor;
    Q_EMIT anchorChanged();
}

void DiveSetupState::setAllowedApps(const QList<InstalledApp> &apps) {
    setApps(apps, m_blockedApps);
}

void DiveSetupState::setBlockedApps(const QList<InstalledApp> &apps) {
    setApps(m_allowedApps, apps);
}

void DiveSetupState::setAlwaysAllowedRule(std::function<bool(const QString &)> rule) {
    m_isAlwaysAllowed = std::move(rule);
    // Running setApps again with the current lists applies the new rule to what already shows: an
    // app that has just become always allowed leaves the blocked list at once.
    setApps(m_allowedApps, m_blockedApps);
}

bool DiveSetupState::isAlwaysAllowed(const QString &appId) const {
    // Without a rule, no app counts as always allowed.
    return m_isAlwaysAllowed && m_isAlwaysAllowed(appId);
}

QString DiveSetupState::keptAllowedNote() const {
    QStringList names;
    for (const InstalledApp &app : m_keptAllowedApps)
        names.append(app.name);
    return AlwaysAllowedApps::keptOpenNote(names);
}

void DiveSetupState::proposeApps(QList<InstalledApp> allowed, QList<InstalledApp> blocked) {
    // The kept apps are gathered from the raw proposal, before setApps moves them out of the
    // blocked list.
    QList<InstalledApp> kept;
    for (const InstalledApp &app : blocked)
        if (isAlwaysAllowed(app.appId))
            kept.append(app);
    const bool keptChanged = kept != m_keptAllowedApps;
    m_keptAllowedApps = std::move(kept);
    const QList<InstalledApp> allowedBefore = m_allowedApps;
    const QList<InstalledApp> blockedBefore = m_blockedApps;
    // A proposal equal to the current lists makes setApps emit nothing, so the check below covers
    // the case where only the note changed.
    setApps(std::move(allowed), std::move(blocked));
    // setApps is silent when the lists stayed the same; the note changed all the same.
    if (keptChanged && allowedBefore == m_allowedApps && blockedBefore == m_blockedApps)
        Q_EMIT appsChanged();
}

void DiveSetupState::setApps(QList<InstalledApp> allowed, QList<InstalledApp> blocked) {
    // The blocker skips an always-allowed app whatever a list says, so the screens show it allowed.
    for (auto it = blocked.begin(); it != blocked.end();) {
        // For example, with allowed [] and blocked [A, B] where A is always allowed, the result is
        // allowed [A] and blocked [B].
        if (!isAlwaysAllowed(it->appId)) {
            ++it;
            continue;
        }
        const QString id = it->appId;
        // An app already in the allowed list is not appended a second time.
        if (std::none_of(allowed.cbegin(), allowed.cend(),
                         [&id](const InstalledApp &app) { return app.appId == id; }))
            allowed.append(*it);
        // erase returns the next element, so the loop does not advance again on this path.
        it = blocked.erase(it);
    }
    // Lists compare in order, so a reordered list counts as a change and is announced.
    if (allowed == m_allowedApps && blocked == m_blockedApps)
        return;
    m_allowedApps = std::move(allowed);
    m_blockedApps = std::move(blocked);
    Q_EMIT appsChanged();
}

void DiveSetupState::setBlockedDomains(const QStringList &domains) {
    if (m_blockedDomains == domains)
        return;
    m_blockedDomains = domains;
    Q_EMIT blockedDomainsChanged();
}

void DiveSetupState::setPomodoroConfig(const PomodoroConfig &config) {
    if (m_pomodoroConfig == config)
        return;
    m_pomodoroConfig = config;
    Q_EMIT pomodoroConfigChanged();
}

void DiveSetupState::setAnchorFocused(bool focused) {
    if (m_isAnchorFocused == focused)
        return;
    m_isAnchorFocused = focused;
    Q_EMIT isAnchorFocusedChanged();
}

void DiveSetupState::setSelectedMode(std::optional<DiveMode> mode) {
    // Modes compare by id alone; a changed mode with the same id must still reach the screens.
    const bool same = m_selectedMode.has_value() == mode.has_value() &&
                      (!mode || (m_selectedMode->id == mode->id && m_selectedMode->toJson() == mode->toJson()));
    if (same)
        return;
    m_selectedMode = std::move(mode);
    Q_EMIT selectedModeChanged();
    requestEvaluation();
}

void DiveSetupState::setShowingApproval(bool showing) {
    if (m_showingApproval == showing)
        return;
    m_showingApproval = showing;
    Q_EMIT showingApprovalChanged();
    requestEvaluation();
}

void DiveSetupState::setIsAnalyzing(bool analyzing) {
    if (m_isAnalyzing == analyzing)
        return;
    m_isAnalyzing = analyzing;
    Q_EMIT isAnalyzingChanged();
    requestEvaluation();
}

void DiveSetupState::setAiReasoning(std::optional<QString> reasoning) {
    if (m_aiReasoning == reasoning)
        return;
    m_aiReasoning = std::move(reasoning);
    Q_EMIT aiReasoningChanged();
}

void DiveSetupState::setPendingAnchorChain(std::optional<AnchorChain> chain) {
    if (m_pendingAnchorChain == chain)
        return;
    m_pendingAnchorChain = std::move(chain);
    Q_EMIT pendingAnchorChainChanged();
}

void DiveSetupState::setShowingCustomSession(bool showing) {
    if (m_showingCustomSession == showing)
        return;
    m_showingCustomSession = showing;
    Q_EMIT showingCustomSessionChanged();
    requestEvaluation();
}

} // namespace halvane

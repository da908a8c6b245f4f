/*
 * Holds the whole state of the quick-start panel and turns it into a started dive. Most form
 * setters ignore unchanged values, then emit their own signal and changed(), which views use to
 * redraw and resize from derived values such as panelHeight. startSession either builds a manual
 * DiveMode at once or runs an AI analysis whose result is shown for approval or, with auto-dive,
 * started straight away. Every start ends in startDive, which refuses while DiveManager already
 * has a session and otherwise starts the dive and calls the dismiss callback.
 */
#include "ui/quick_start/quick_start_flow.h"

#include "ui/common/setup_proposal.h"

#include "blocking/blocked_host_matcher.h"
#include "hotkey/global_hot_key_manager.h"
#include "platform/log.h"
#include "session/always_allowed_apps_storage.h"
#include "session/dive_manager.h"
#include "session/typed_text.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace halvane {

namespace {

QString social() {
    return QStringLiteral("Social");
}
QString video() {
    return QStringLiteral("Video");
}

// Keeps the first-seen order and skips a value that is already present.
void appendOnce(QStringList &list, const QString &value) {
    if (!list.contains(value))
        list.append(value);
}

// The result's domains with its named groups' domains after them, each once: the set the analysis defines, in an
// order that stays the same from one run to the next.
QStringList orderedBlockedDomains(const AITaskAnalyzer::AnalysisResult &result) {
    QStringList ordered;
    for (const QString &domain : result.blockedDomains)
        appendOnce(ordered, domain);
    // Group names are lower-cased before the lookup, so "Social" and "social" give the same
    // domains; a missing group list counts as empty.
    for (const QString &group : result.blockedWebsiteGroups.value_or(QStringList{}))
        for (const QString &domain : AITaskAnalyzer::builtInGroupDomains(group.toLower()))
            appendOnce(ordered, domain);
    return ordered;
}

QStringList appIds(const QList<InstalledApp> &apps) {
    QStringList ids;
    ids.reserve(apps.size());
    for (const InstalledApp &app : apps)
        ids.append(app.appId);
    return ids;
}

} // namespace

// Built on first call and shared afterwards; these names are the ones toggleGrouping stores and
// startManualSession matches, and Social and Video also add the app lists below.
const QList<QuickStartFlow::QuickBlockGroup> &QuickStartFlow::quickBlockGroups() {
    static const QList<QuickBlockGroup> groups{
        {social(),
         QStringLiteral("bubble.left.and.bubble.right.fill"),
         {QStringLiteral("facebook.com"), QStringLiteral("instagram.com"), QStringLiteral("twitter.com"),
          QStringLiteral("x.com"), QStringLiteral("tiktok.com"), QStringLiteral("threads.net")}},
        {video(),
         QStringLiteral("play.rectangle.fill"),
         {QStringLiteral("youtube.com"), QStringLiteral("netflix.com"), QStringLiteral("twitch.tv"),
          QStringLiteral("disneyplus.com")}},
        {QStringLiteral("News"),
         QStringLiteral("newspaper.fill"),
         {QStringLiteral("cnn.com"), QStringLiteral("bbc.com"), QStringLiteral("reddit.com"),
          QStringLiteral("news.ycombinator.com")}},
        {QStringLiteral("Shopping"),
         QStringLiteral("cart.fill"),
         {QStringLiteral("amazon.com"), QStringLiteral("ebay.com"), QStringLiteral("etsy.com")}},
    };
    return groups;
}

// Added to the blocked apps in manual block-list mode when the Social group is chosen, skipping
// any that are always allowed.
const QStringList &QuickStartFlow::socialAppBundleIDs() {
    static const QStringList ids{QStringLiteral("org.signal.Signal"),      QStringLiteral("com.tinyspeck.slackmacgap"),
                                 QStringLiteral("com.hnc.Discord"),        QStringLiteral("ru.keepcoder.Telegram"),
                                 QStringLiteral("net.whatsapp.WhatsApp"),  QStringLiteral("com.facebook.Messenger"),
                                 QStringLiteral("com.twitter.twitter-mac")};
    return ids;
}

const QStringList &QuickStartFlow::videoAppBundleIDs() {
    static const QStringList ids{QStringLiteral("com.spotify.client"), QStringLiteral("com.netflix.Netflix")};
    return ids;
}

QString QuickStartFlow::taskText(const QString &goal) {
    return goal.isEmpty() ? QStringLiteral("Focus session") : goal;
}

// A value outside the three cases gives an empty caption.
QString QuickStartFlow::depthCaption(DepthLevel depth) {
    switch (depth) {
    case DepthLevel::surface:
        return QStringLiteral("Gentle nudges - can surface anytime");
    case DepthLevel::shallow:
        return QStringLiteral("30 second delay to surface");
    case DepthLevel::abyss:
        return QStringLiteral("Committed dive - no early surfacing");
    }
    return QString();
}

QuickStartFlow::QuickStartFlow(DiveManager &engine, Services services, std::function<void()> onDismiss, QObject *parent)
    : QObject(parent), m_engine(engine), m_services(std::move(services)), m_onDismiss(std::move(onDismiss)) {
    // The built-in analyzer is made only when an account service exists and no analyze callback
    // takes its place; with neither, startAIAnalysis answers as a failed analysis.
    if (m_services.auth && !m_services.analyze)
        m_analyzer = new AITaskAnalyzer(*m_services.auth, this);
    // Reacts only when the flow was showing the running-dive state and the dive has now ended;
    // other session changes leave the flow alone.
    connect(&m_engine, &DiveManager::currentSessionChanged, this, [this] {
        if (m_showsRunningDive && !m_engine.currentSession()) {
            m_showsRunningDive = false;
            // The review the user confirmed was only set aside for the dive that ran: it comes back as it was.
            const bool reviewReturns = m_approvalBehindDive && m_pendingMode && !m_showingApproval;
            m_approvalBehindDive = false;
            if (reviewReturns) {
                m_showingApproval = true;
                emit showingApprovalChanged();
            }
            emit changed();
        }
    });
}

// Called before any start: with no current session it returns false and changes nothing. Otherwise
// it hides an open review, remembers that it did, and switches to the running-dive state, which
// the constructor's handler undoes when that dive ends.
bool QuickStartFlow::refuseWhileDiving() {
    if (!m_engine.currentSession())
        return false;
    Log::line(QStringLiteral("Quick start: a dive is already running; nothing started"));
    const bool wasApproval = m_showingApproval;
    // Or-ed so a second refusal, made while the review is already hidden, keeps the flag the first
    // one set.
    m_approvalBehindDive = m_approvalBehindDive || wasApproval;
    m_showingApproval = false;
    m_showsRunningDive = true;
    if (wasApproval)
        emit showingApprovalChanged();
    emit changed();
    return true;
}

// Asks the host to show the running dive if it supplied a callback, and closes the panel either
// way.
void QuickStartFlow::showRunningDive() {
    if (m_services.showRunningDive)
        m_services.showRunningDive();
    dismiss();
}

QuickStartFlow::~QuickStartFlow() = default;

// Form state

void QuickStartFlow::setGoal(const QString &goal) {
    if (goal == m_goal)
        return;
    m_goal = goal;
    m_approvalBehindDive = false; // that review was for another goal
    emit goalChanged();
    emit changed();
}

void QuickStartFlow::setDuration(SessionDuration duration) {
    if (duration == m_duration)
        return;
    m_duration = duration;
    emit durationChanged();
    emit changed();
}

void QuickStartFlow::setUseAI(bool useAI) {
    if (useAI == m_useAI)
        return;
    m_useAI = useAI;
    emit useAIChanged();
    emit changed();
}

void QuickStartFlow::setGoalFocused(bool focused) {
    if (focused == m_isGoalFocused)
        return;
    m_isGoalFocused = focused;
    emit isGoalFocusedChanged();
}

// Membership toggles: removeOne succeeds if the name was listed, otherwise it is appended. Signals
// are sent even for a name that matches no group.
void QuickStartFlow::toggleGrouping(const QString &name) {
    if (!m_blockedGroupings.removeOne(name))
        m_blockedGroupings.append(name);
    emit blockedGroupingsChanged();
    emit changed();
}

void QuickStartFlow::setUseAllowList(bool useAllowList) {
    if (useAllowList == m_useAllowList)
        return;
    m_useAllowList = useAllowList;
    // Switching between block and allow lists empties the app picks, since a pick means the
    // opposite in the other mode.
    m_selectedApps.clear();
    emit useAllowListChanged();
    emit selectedAppsChanged();
    emit changed();
}

bool QuickStartFlow::isAlwaysAllowed(const QString &appId) const {
    return m_services.isAlwaysAllowed && m_services.isAlwaysAllowed(appId);
}

void QuickStartFlow::toggleApp(const QString &appId) {
    // An always-allowed app cannot be newly picked, but one already picked can still be removed.
    if (isAlwaysAllowed(appId) && !m_selectedApps.contains(appId))
        return;
    if (!m_selectedApps.removeOne(appId))
        m_selectedApps.append(appId);
    emit selectedAppsChanged();
    emit changed();
}

void QuickStartFlow::removeSelectedApp(const QString &appId) {
    if (!m_selectedApps.removeOne(appId))
        return;
    emit selectedAppsChanged();
    emit changed();
}

QList<InstalledApp> QuickStartFlow::selectedAppEntries() const {
    QList<InstalledApp> entries;
    for (const QString &id : m_selectedApps) {
        // Follows the order of m_selectedApps; an id with no matching available app is skipped, so
        // the result can be shorter than the selection.
        const auto found = std::find_if(m_availableApps.cbegin(), m_availableApps.cend(),
                                        [&id](const InstalledApp &app) { return app.appId == id; });
        if (found != m_availableApps.cend())
            entries.append(*found);
    }
    return entries;
}

void QuickStartFlow::setAppSearchText(const QString &text) {
    if (text == m_appSearchText)
        return;
    m_appSearchText = text;
    emit appSearchTextChanged();
    emit changed();
}

void QuickStartFlow::setShowAdvancedOptions(bool show) {
    if (show == m_showAdvancedOptions)
        return;
    m_showAdvancedOptions = show;
    emit showAdvancedOptionsChanged();
    emit changed();
}

void QuickStartFlow::setSelectedDepth(DepthLevel depth) {
    if (depth == m_selectedDepth)
        return;
    m_selectedDepth = depth;
    emit advancedOptionsChanged();
    emit changed();
}

void QuickStartFlow::setTabLimit(int limit) {
    // Out-of-range input is clamped first, so a value above maximumTabLimit stores maximumTabLimit
    // and a second such call changes nothing.
    limit = std::clamp(limit, minimumTabLimit, maximumTabLimit);
    if (limit == m_tabLimit)
        return;
    m_tabLimit = limit;
    emit advancedOptionsChanged();
    emit changed();
}

void QuickStartFlow::setAiReactiveFocusEnabled(bool enabled) {
    if (enabled == m_aiReactiveFocusEnabled)
        return;
    m_aiReactiveFocusEnabled = enabled;
    emit advancedOptionsChanged();
    emit changed();
}

void QuickStartFlow::setNewDomain(const QString &text) {
    if (text == m_newDomain)
        return;
    m_newDomain = text;
    // Typing again clears the last refusal shown under the field.
    m_domainRefusal.clear();
    emit newDomainChanged();
    emit changed();
}

void QuickStartFlow::addDomain() {
    // The bare host, as the blocker matches it: a typed scheme or path would never match a tab.
    const QString domain = typed::domain(m_newDomain);
    // A public suffix ("com") would block every site under it: it stays in the field, with the reason.
    if (const QString refusal = typed::siteRefusal(domain); !refusal.isEmpty()) {
        m_domainRefusal = refusal;
        // Only newDomainChanged is sent, so the field redraws with the reason while the list and
        // the typed text stay as they were.
        emit newDomainChanged();
        return;
    }
    // Listed already in another spelling ("Bücher.de" for "xn--bcher-kva.de") is listed.
    if (domain.isEmpty() || BlockedHostMatcher::listsSite(m_blockedDomains, domain))
        return;
    m_blockedDomains.append(domain);
    m_newDomain.clear();
    emit blockedDomainsChanged();
    emit newDomainChanged();
    emit changed();
}

void QuickStartFlow::removeDomain(const QString &domain) {
    // removeAll drops every copy; nothing is emitted when the domain was not listed.
    if (m_blockedDomains.removeAll(domain) == 0)
        return;
    emit blockedDomainsChanged();
    emit changed();
}

// Analysis and approval

void QuickStartFlow::setAiAllowedApps(const QList<InstalledApp> &apps) {
    // These setters replace one list from the review screen and emit only approvalListsChanged,
    // not changed().
    m_aiAllowedApps = apps;
    emit approvalListsChanged();
}

void QuickStartFlow::setAiBlockedApps(const QList<InstalledApp> &apps) {
    m_aiBlockedApps = apps;
    emit approvalListsChanged();
}

void QuickStartFlow::setAiBlockedDomains(const QStringList &domains) {
    m_aiBlockedDomains = domains;
    emit approvalListsChanged();
}

void QuickStartFlow::returnToForm() {
    // Only leaves the review; the pending mode and the AI lists are kept, so startPendingDive can
    // still use them.
    if (!m_showingApproval)
        return;
    m_showingApproval = false;
    emit showingApprovalChanged();
    emit changed();
}

void QuickStartFlow::toggleSavedSessions() {
    m_showingSavedSessions = !m_showingSavedSessions;
    emit showingSavedSessionsChanged();
    emit changed();
}

// Derived

bool QuickStartFlow::canStart() const {
    if (m_goal.trimmed().isEmpty())
        return false;
    // A non-blank goal is always required; in AI mode nothing more is, in manual mode something
    // must be picked.
    return m_useAI || hasBlockSelection();
}

bool QuickStartFlow::hasBlockSelection() const {
    // In allow-list mode the site groups do not count, because startManualSession ignores them
    // there.
    if (m_useAllowList)
        return !m_selectedApps.isEmpty();
    return !m_blockedGroupings.isEmpty() || !m_selectedApps.isEmpty();
}

QList<InstalledApp> QuickStartFlow::filteredApps() const {
    QList<InstalledApp> found;
    // An empty search shows no results rather than every app; a match is a case-insensitive
    // substring of the name, cut off at searchResultLimit hits.
    if (m_appSearchText.isEmpty())
        return found;
    for (const InstalledApp &app : m_availableApps) {
        if (!app.name.contains(m_appSearchText, Qt::CaseInsensitive))
            continue;
        found.append(app);
        if (found.size() == searchResultLimit)
            break;
    }
    return found;
}

int QuickStartFlow::savedSectionHeight() const {
    if (m_savedSessions.isEmpty())
        return 0;
    if (!m_showingSavedSessions)
        return 32;
    // Two cards per row, rounded up: 3 sessions give 2 rows, so 56*2+40 = 152; collapsed it is 32,
    // and with no sessions 0.
    const int rows = static_cast<int>((m_savedSessions.size() + 1) / 2);
    return 56 * rows + 40;
}

int QuickStartFlow::panelHeight() const {
    if (m_showingApproval)
        return approvalHeight;
    const int saved = savedSectionHeight();
    if (m_useAI)
        return saved + 400;
    // With 2 saved sessions expanded (96), a search with 3 hits, one selected app and advanced
    // options holding 7 domains: 96+580+108+36+280+24*5 = 1220, then capped at heightLimit.
    int height = saved + 580;
    if (!m_appSearchText.isEmpty())
        height += 36 * static_cast<int>(filteredApps().size());
    if (!m_selectedApps.isEmpty())
        height += 36;
    // Domain rows add height for at most five domains; more than five add nothing further.
    if (m_showAdvancedOptions)
        height += 280 + 24 * static_cast<int>(std::min<qsizetype>(m_blockedDomains.size(), 5));
    return std::min(height, heightLimit);
}

int QuickStartFlow::windowHeight() const {
    return std::clamp(panelHeight(), minimumWindowHeight, maximumWindowHeight);
}

QString QuickStartFlow::modeHint() const {
    if (m_useAI)
        return QStringLiteral("AI suggests what to block based on your goal");
    if (m_useAllowList)
        return QStringLiteral("Only these apps allowed, everything else blocked");
    return QStringLiteral("Block specific apps and sites");
}

QString QuickStartFlow::blockSelectionHint() const {
    if (hasBlockSelection())
        return QString();
    return m_useAllowList ? QStringLiteral("Select at least one app to allow")
                          : QStringLiteral("Select sites or apps to block");
}

QString QuickStartFlow::searchPlaceholder() const {
    return QStringLiteral("Search apps to ") + (m_useAllowList ? QStringLiteral("allow") : QStringLiteral("block")) +
           QStringLiteral("...");
}

QString QuickStartFlow::reactiveFocusCaption() const {
    return m_aiReactiveFocusEnabled ? QStringLiteral("AI suggests additional blocks based on task")
                                    : QStringLiteral("Only your manual config used");
}

// Actions

QList<InstalledApp> QuickStartFlow::installedAppsNow() const {
    return m_services.installedApps ? m_services.installedApps() : QList<InstalledApp>{};
}

void QuickStartFlow::handleAppear(bool readInstalledApps) {
    // The AI default comes from the hot-key settings when they exist, otherwise true; setUseAI
    // emits only if the value changes.
    setUseAI(m_services.hotKeys ? m_services.hotKeys->useAIByDefault() : true);
    if (readInstalledApps)
        loadAvailableApps();
    loadSavedSessions();
    emit changed();
}

void QuickStartFlow::loadAvailableApps() {
    QList<InstalledApp> apps = installedAppsNow();
    // Plain QString ordering, so the sort is case-sensitive; stable_sort keeps apps with equal
    // names in the order the service gave.
    std::stable_sort(apps.begin(), apps.end(),
                     [](const InstalledApp &a, const InstalledApp &b) { return a.name < b.name; });
    m_availableApps = apps;
    emit availableAppsChanged();
    emit changed();
}

void QuickStartFlow::loadSavedSessions() {
    if (!m_services.loadSavedSessions)
        return;
    std::optional<QList<DiveMode>> sessions = m_services.loadSavedSessions();
    // A nullopt from the loader leaves the current list untouched, while an empty list replaces
    // it.
    if (!sessions)
        return;
    m_savedSessions = *sessions;
    emit savedSessionsChanged();
    emit changed();
}

void QuickStartFlow::startSession() {
    // An incomplete form is refused without a signal; a running dive is refused by
    // refuseWhileDiving, which also switches to the running-dive state.
    if (!canStart() || refuseWhileDiving())
        return;
    m_approvalBehindDive = false; // a new start from the form replaces the review that waited
    if (m_useAI)
        startAIAnalysis();
    else
        startManualSession();
}

void QuickStartFlow::submit() {
    // Return in the form does nothing while an analysis runs or the review is open.
    if (m_isAnalyzing || m_showingApproval)
        return;
    startSession();
}

DiveMode QuickStartFlow::quickFocusMode(const QStringList &blockedApps, const QStringList &domains) const {
    DiveMode mode;
    mode.id = QUuid::createUuid();
    mode.name = QStringLiteral("Quick Focus");
    mode.icon = QStringLiteral("bolt.fill");
    mode.tagline = QStringLiteral("Quick manual session");
    mode.durationMinutes = minutes(m_duration);
    // Without advanced options the mode uses 10 tabs and shallow depth, whatever the hidden
    // controls hold.
    mode.tabLimit = m_showAdvancedOptions ? m_tabLimit : 10;
    mode.depth = m_showAdvancedOptions ? m_selectedDepth : DepthLevel::shallow;
    mode.blockedAppBundleIDs = blockedApps;
    mode.blockedDomains = domains;
    mode.isCustom = true;
    return mode;
}

void QuickStartFlow::startManualSession() {
    QStringList domains;
    if (!m_useAllowList) {
        // Group domains count only in block-list mode and are appended as listed; the advanced
        // domains after them are added once each.
        for (const QuickBlockGroup &group : quickBlockGroups())
            if (m_blockedGroupings.contains(group.name))
                domains += group.domains;
    }
    if (m_showAdvancedOptions)
        for (const QString &domain : m_blockedDomains)
            appendOnce(domains, domain);

    QStringList allowed;
    QStringList blocked;
    if (m_useAllowList) {
        // Halvane's own id, when known, joins the allow list alongside the picked apps.
        allowed = m_selectedApps;
        if (m_services.ownAppId)
            allowed.append(*m_services.ownAppId);
        // Never blocked, whatever was picked: the always-allowed apps, the desktop's own tools and Halvane.
        QSet<QString> keep;
        if (m_services.essentialAppIds)
            for (const QString &id : m_services.essentialAppIds())
                keep.insert(id);
        if (m_services.ownAppId)
            keep.insert(*m_services.ownAppId);
        // Every other available app becomes blocked; only m_availableApps is scanned, so the list
        // covers the apps loadAvailableApps read.
        for (const InstalledApp &app : m_availableApps)
            if (!m_selectedApps.contains(app.appId) && !keep.contains(app.appId) &&
                !isAlwaysAllowed(app.appId))
                blocked.append(app.appId);
    } else {
        for (const QString &id : m_selectedApps)
            if (!isAlwaysAllowed(id))
                appendOnce(blocked, id);
        if (m_blockedGroupings.contains(social()))
            for (const QString &id : socialAppBundleIDs())
                if (!isAlwaysAllowed(id))
                    appendOnce(blocked, id);
        if (m_blockedGroupings.contains(video()))
            for (const QString &id : videoAppBundleIDs())
                if (!isAlwaysAllowed(id))
                    appendOnce(blocked, id);
    }

    const DiveMode mode = quickFocusMode(blocked, domains);
    // With AI Reactive Focus on, the manual picks are not started directly: the AI analysis runs
    // and its review or auto-dive takes over.
    if (m_showAdvancedOptions && m_aiReactiveFocusEnabled) {
        startAIAnalysis();
        return;
    }
    startDive(mode, m_goal, allowed, blocked, domains);
}

void QuickStartFlow::setAnalyzing(bool analyzing) {
    if (analyzing == m_isAnalyzing)
        return;
    m_isAnalyzing = analyzing;
    emit isAnalyzingChanged();
    emit changed();
}

void QuickStartFlow::startAIAnalysis() {
    // One analysis at a time: a second would replace the lists the first is about to show.
    if (m_isAnalyzing)
        return;
    const QString task = taskText(m_goal);
    setAnalyzing(true);
    const QList<InstalledApp> installed = installedAppsNow();
    // The always-allowed set is taken now, before the asynchronous call, and travels with the
    // callback.
    QSet<QString> alwaysAllowed;
    for (const InstalledApp &app : installed)
        if (isAlwaysAllowed(app.appId))
            alwaysAllowed.insert(app.appId);
    // The QPointer lets the callback do nothing if the flow was destroyed before the analysis
    // answered.
    QPointer<QuickStartFlow> self(this);
    auto done = [self, alwaysAllowed, installed](std::optional<AnalysisResult> result) {
        if (self)
            self->applyAnalysisResult(result, alwaysAllowed, installed);
    };
    if (m_services.analyze) {
        // An injected analyze callback takes precedence over the built-in analyzer.
        m_services.analyze(task, installed, done);
        return;
    }
    if (m_analyzer) {
        m_analyzer->analyzeTask(task, installed, done);
        return;
    }
    // No account manager at all: the analysis cannot run; answer as a failed one would, later.
    Log::line(QStringLiteral("❌ No access token available"));
    // Queued on this object so done runs only after startAIAnalysis has returned, matching the
    // asynchronous paths above.
    QMetaObject::invokeMethod(
        this, [done] { done(std::nullopt); }, Qt::QueuedConnection);
}

void QuickStartFlow::applyAnalysisResult(const std::optional<AnalysisResult> &result,
                                         const QSet<QString> &alwaysAllowed, const QList<InstalledApp> &installedApps) {
    // Always-allowed apps end up allowed whether or not the analysis succeeded.
    QSet<QString> allowedSet = alwaysAllowed;
    if (result) {
        for (const QString &id : result->allowedApps)
            allowedSet.insert(id);
    } else {
        // On failure each installed app is allowed unless SetupProposal marks it as blocked by
        // fallback.
        for (const InstalledApp &app : installedApps)
            if (!SetupProposal::isFallbackBlocked(app))
                allowedSet.insert(app.appId);
    }
    m_aiAllowedApps.clear();
    m_aiBlockedApps.clear();
    // Each installed app lands in exactly one of the two lists, in installed order.
    for (const InstalledApp &app : installedApps)
        (allowedSet.contains(app.appId) ? m_aiAllowedApps : m_aiBlockedApps).append(app);
    m_aiBlockedDomains = result ? orderedBlockedDomains(*result) : fallbackBlockedDomains();
    m_aiReasoning = result ? std::optional<QString>(result->reasoning) : std::nullopt;

    DiveMode mode;
    mode.id = QUuid::createUuid();
    mode.name = QStringLiteral("AI Focus");
    mode.icon = QStringLiteral("brain");
    mode.tagline = QStringLiteral("AI-powered focus session");
    mode.durationMinutes = minutes(m_duration);
    // The AI mode always uses 10 tabs and shallow depth, unlike the manual mode with advanced
    // options.
    mode.tabLimit = 10;
    mode.depth = DepthLevel::shallow;
    mode.blockedAppBundleIDs = appIds(m_aiBlockedApps);
    mode.blockedDomains = m_aiBlockedDomains;
    mode.isCustom = true;
    m_pendingMode = mode;
    emit approvalListsChanged();
    // The lists and pending mode are set before analysing ends, so views see finished lists when
    // the analysing state clears.
    setAnalyzing(false);

    // With auto-dive on, the review is skipped and the pending mode starts at once.
    if (m_services.hotKeys && m_services.hotKeys->autoDiveAfterAI()) {
        startPendingDive();
        return;
    }
    m_showingApproval = true;
    emit showingApprovalChanged();
    emit changed();
}

void QuickStartFlow::startPendingDive() {
    // Nothing happens without an analysed mode waiting.
    if (!m_pendingMode)
        return;
    startDive(*m_pendingMode, taskText(m_goal), appIds(m_aiAllowedApps), appIds(m_aiBlockedApps),
              m_aiBlockedDomains);
}

void QuickStartFlow::startSavedSession(const DiveMode &session) {
    // A saved session starts with no allow list, and its name serves as the anchor text.
    startDive(session, session.name, {}, session.blockedAppBundleIDs, session.blockedDomains);
}

void QuickStartFlow::startDive(const DiveMode &mode, const QString &anchor, const QStringList &allowed,
                               const QStringList &blocked, const QStringList &domains) {
    if (refuseWhileDiving())
        return;
    // The panel is dismissed only after the engine was asked to start the dive.
    m_engine.startEditedDive(mode, anchor, allowed, blocked, domains, quickStartPomodoro());
    dismiss();
}

void QuickStartFlow::dismiss() {
    // The dismiss callback may be empty, and then nothing happens.
    if (m_onDismiss)
        m_onDismiss();
}

} // namespace halvane

#include "blocking/browser_tab_controller.h"

#include "blocking/blocked_page_server.h"
#include "platform/workspace.h"

namespace halvane {

BrowserTabController::BrowserTabController(Dependencies dependencies, QString bundleIdentifier, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_bundleIdentifier(std::move(bundleIdentifier)) {}

BrowserTabController::~BrowserTabController() {
    if (m_pollingTimer)
        m_deps.scheduler.cancel(m_pollingTimer);
}

bool BrowserTabController::beginActivation(const QStringList &blockedDomains) {
    if (m_isActive)
        return false;
    m_matcher = BlockedHostMatcher(blockedDomains, m_deps.landingPageURL);
    m_blockedSites.clear();
    Q_EMIT blockedSitesChanged(m_blockedSites);
    m_isActive = true;
    Q_EMIT isActiveChanged(true);
    return true;
}

void BrowserTabController::startPolling() {
    if (isBrowserRunning())
        poll();
    m_pollingTimer = m_deps.scheduler.every(kPollSeconds, [this]() {
        if (isBrowserRunning())
            poll();
    });
}

void BrowserTabController::checkNow() {
    if (m_isActive && isBrowserRunning())
        poll();
}

void BrowserTabController::deactivate() {
    if (!m_isActive)
        return;
    m_isActive = false;
    m_deps.scheduler.cancel(m_pollingTimer);
    m_pollingTimer = 0;
    Q_EMIT isActiveChanged(false);
    didDeactivate();
}

bool BrowserTabController::isBrowserRunning() {
    if (const std::optional<bool> reachable = m_deps.scripts.isTargetRunning(m_bundleIdentifier))
        return *reachable;
    const QList<RunningApp> apps = m_deps.workspace.runningApplications();
    return std::any_of(apps.cbegin(), apps.cend(),
                       [&](const RunningApp &app) { return app.bundleIdentifier == m_bundleIdentifier; });
}

void BrowserTabController::forEachBlockedTab(
    const ScriptValue &urls, const std::function<void(int position, const QString &url, const QString &host)> &visit) {
    if (urls.type != ScriptValue::Type::List)
        return;
    const bool allTexts = std::all_of(urls.items.cbegin(), urls.items.cend(),
                                      [](const ScriptValue &item) { return item.type == ScriptValue::Type::Text; });
    if (!allTexts)
        return;
    int position = 0;
    for (const ScriptValue &item : urls.items) {
        ++position;
        const std::optional<QString> host = BlockedHostMatcher::hostForMatching(item.text);
        if (host && m_matcher.isBlockedHost(item.text, *host))
            visit(position, item.text, *host);
    }
}

void BrowserTabController::recordRedirect(const QString &host) {
    if (!m_blockedSites.contains(host)) {
        m_blockedSites.append(host);
        Q_EMIT blockedSitesChanged(m_blockedSites);
    }
    if (onSiteBlocked)
        onSiteBlocked(host);

    BlockedPageServer &server = m_deps.pageServer;
    if (!server.isRunning())
        return;
    const PageStateSources &sources = m_deps.sources;
    server.setCurrentAnchor(m_currentAnchor);
    server.setBlockedDomain(host);
    server.setAttemptCount(sources.totalAttempts ? sources.totalAttempts(host.toLower()) : 0);
    // The engine counts this attempt a moment later, so today's count is one behind.
    server.setTodayAttempts((sources.todayAttempts ? sources.todayAttempts(host) : 0) + 1);
    server.setDrifting(sources.isDrifting ? sources.isDrifting() : false);
    server.setCurrentStep(sources.currentStep ? sources.currentStep() : std::nullopt);
}

} // namespace halvane

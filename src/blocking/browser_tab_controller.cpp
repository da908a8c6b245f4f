#include "blocking/browser_tab_controller.h"

#include "blocking/blocked_page_server.h"

namespace halvane {

BrowserTabController::BrowserTabController(BrowserTabs &tabs, Dependencies dependencies, QObject *parent)
    : QObject(parent), m_tabs(tabs), m_deps(std::move(dependencies)) {
    connect(&m_tabs, &BrowserTabs::changed, this, &BrowserTabController::checkNow);
}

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
    poll();
    m_pollingTimer = m_deps.scheduler.every(kPollSeconds, [this]() { poll(); });
}

void BrowserTabController::poll() {
    if (!m_tabs.isRunning())
        return;
    // Asked on every poll, known or not: a state reply that got lost never stops the pulls.
    m_tabs.refresh();
    if (m_tabs.knowsTabs())
        check();
}

void BrowserTabController::checkNow() {
    if (m_isActive && m_tabs.isRunning() && m_tabs.knowsTabs())
        check();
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

std::optional<QString> BrowserTabController::blockedHost(const QString &url) const {
    const std::optional<QString> host = BlockedHostMatcher::hostForMatching(url);
    if (host && m_matcher.isBlockedHost(url, *host))
        return host;
    return std::nullopt;
}

void BrowserTabController::recordRedirect(const QString &host) {
    if (!m_blockedSites.contains(host)) {
        m_blockedSites.append(host);
        Q_EMIT blockedSitesChanged(m_blockedSites);
        if (onSiteBlocked)
            onSiteBlocked(host);
    }

    BlockedPageServer &server = m_deps.pageServer;
    if (!server.isRunning())
        return;
    const PageStateSources &sources = m_deps.sources;
    server.setCurrentAnchor(m_currentAnchor);
    server.setBlockedDomain(host);
    server.setAttemptCount(sources.totalAttempts ? sources.totalAttempts(host.toLower()) : 0);
    // The engine counts a new site's attempt a moment later, so today's count is one behind.
    server.setTodayAttempts((sources.todayAttempts ? sources.todayAttempts(host) : 0) + 1);
    server.setDrifting(sources.isDrifting ? sources.isDrifting() : false);
    server.setCurrentStep(sources.currentStep ? sources.currentStep() : std::nullopt);
}

} // namespace halvane

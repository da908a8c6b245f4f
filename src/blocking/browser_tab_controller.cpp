#include "blocking/browser_tab_controller.h"

#include "blocking/blocked_page_server.h"
#include "platform/log.h"

#include <QSet>

#include <algorithm>

namespace halvane {

BrowserTabController::BrowserTabController(BrowserTabs &tabs, Dependencies dependencies, QObject *parent)
    : QObject(parent), m_tabs(tabs), m_deps(std::move(dependencies)) {
    connect(&m_tabs, &BrowserTabs::changed, this, &BrowserTabController::checkNow);
}

BrowserTabController::~BrowserTabController() {
    if (m_pollingTimer)
        m_deps.scheduler.cancel(m_pollingTimer);
}

QString BrowserTabController::ownPageURL() const {
    // The page server answers only requests that name it by this host and port.
    if (m_deps.pageServer.isRunning())
        return QStringLiteral("http://127.0.0.1:%1/").arg(m_deps.pageServer.port());
    Log::line(QStringLiteral("⚠️ The blocked-page server is not running; blocked tabs go to about:blank"));
    return QStringLiteral("about:blank");
}

bool BrowserTabController::beginActivation(int tabLimit, const QStringList &blockedDomains) {
    if (m_isActive)
        return false;
    m_tabLimit = tabLimit;
    m_landingPageURL = m_deps.landingPageURL.isEmpty() ? ownPageURL() : m_deps.landingPageURL;
    m_matcher = BlockedHostMatcher(blockedDomains, m_landingPageURL);
    m_steered.clear();
    m_blockedSites.clear();
    Q_EMIT blockedSitesChanged(m_blockedSites);
    m_isActive = true;
    Q_EMIT isActiveChanged(true);
    // The browsers' own rules take the sites as the app matches them: a public suffix never reaches them.
    m_tabs.setSteering(m_matcher.sites(), m_landingPageURL);
    return true;
}

void BrowserTabController::startPolling() {
    poll();
    m_pollingTimer = m_deps.scheduler.every(kPollSeconds, [this]() { poll(); });
}

void BrowserTabController::poll() {
    ++m_polls;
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
    m_tabs.setSteering({}, {});
    Q_EMIT isActiveChanged(false);
    didDeactivate();
}

std::optional<QString> BrowserTabController::blockedHost(const QString &url) const {
    const std::optional<QString> host = BlockedHostMatcher::hostForMatching(url);
    if (!host)
        return std::nullopt;
    return m_matcher.blockedName(url, *host);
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
    // The engine counts a new site's attempt a moment later, so today's count is one behind.
    server.setTodayAttempts((sources.todayAttempts ? sources.todayAttempts(host) : 0) + 1);
    server.setDrifting(sources.isDrifting ? sources.isDrifting() : false);
    server.setCurrentStep(sources.currentStep ? sources.currentStep() : std::nullopt);
}

BrowserTabController::Visit BrowserTabController::takeVisit(const BrowserTabs::Tab &tab) {
    // Polls between a steer and the next one for a visit that still shows: longer than a navigation takes.
    constexpr quint64 retryAfterPolls = 2;
    if (tab.visit == 0)
        return Visit::fresh; // a browser that does not number its visits: each look is taken as it comes
    const QPair<int, qint64> key{tab.id.profile, tab.id.tab};
    const auto it = m_steered.find(key);
    if (it == m_steered.end() || it->visit != tab.visit) {
        m_steered.insert(key, {tab.visit, m_polls});
        return Visit::fresh;
    }
    if (tab.steered || m_polls - it->poll < retryAfterPolls)
        return Visit::counted;
    it->poll = m_polls;
    return Visit::retry;
}

void BrowserTabController::steerBlockedTabs(const std::function<void(int, const QString &)> &logBlocked) {
    // Window by window, every blocked tab in one look: two tabs on the same address both go.
    const QList<BrowserTabs::Window> windows = m_tabs.windows();
    for (const BrowserTabs::Window &window : windows) {
        int position = 0;
        for (const BrowserTabs::Tab &tab : window.tabs) {
            ++position;
            const std::optional<QString> host = blockedHost(tab.url);
            if (!host)
                continue;
            const Visit visit = takeVisit(tab);
            if (visit == Visit::fresh) {
                logBlocked(position, *host);
                recordRedirect(*host);
            }
            if (visit != Visit::counted && !tab.steered)
                // By the tab's own id, never by a position the user may have shifted since.
                m_tabs.navigate(tab.id, m_landingPageURL);
        }
    }
    // Tabs gone are forgotten, so the memory stays as small as the browsers' tab lists.
    if (m_steered.size() > 4 * 1024) {
        QSet<QPair<int, qint64>> open;
        for (const BrowserTabs::Window &window : windows)
            for (const BrowserTabs::Tab &tab : window.tabs)
                open.insert({tab.id.profile, tab.id.tab});
        m_steered.removeIf([&](const auto &entry) { return !open.contains(entry.key()); });
    }
}

void BrowserTabController::checkTabLimit() {
    // Only the family's front window counts; without any window the count is 0.
    const std::optional<BrowserTabs::Window> front = m_tabs.frontWindow();
    const int n = front ? static_cast<int>(front->tabs.size()) : 0;
    if (n != m_currentTabCount) {
        m_currentTabCount = n;
        Q_EMIT currentTabCountChanged(n);
    }
    if (n <= m_tabLimit || !front)
        return;
    const qint64 excess = qint64(n) - m_tabLimit;
    Log::line(QStringLiteral("📑 Closing %1 excess tabs (limit: %2)")
                  .arg(QString::number(excess), QString::number(m_tabLimit)));
    // Both families number their tabs in the order they open them: the highest ids are the tabs opened last,
    // wherever a link put them in the strip. They close in the order they were opened.
    QList<BrowserTabs::TabId> newest;
    for (const BrowserTabs::Tab &tab : front->tabs)
        newest.append(tab.id);
    std::sort(newest.begin(), newest.end(),
              [](const BrowserTabs::TabId &a, const BrowserTabs::TabId &b) { return a.tab < b.tab; });
    m_tabs.close(newest.mid(newest.size() - excess));
}

} // namespace halvane

/*
 * The Firefox-family controller. Activation hands the limit and domains to the shared base and
 * starts polling. Each check holds the front window to the tab limit, then steers blocked tabs in
 * every window and profile.
 */
#include "blocking/firefox_tab_controller.h"

#include "blocking/blocked_host_matcher.h"
#include "platform/log.h"

namespace halvane {

FirefoxTabController::FirefoxTabController(BrowserTabs &tabs, Dependencies dependencies, QObject *parent)
    : BrowserTabController(tabs, std::move(dependencies), parent) {}

void FirefoxTabController::activate(int tabLimit, const QStringList &blockedDomains) {
    if (!beginActivation(tabLimit, blockedDomains))
        return;
    Log::line(QStringLiteral("🌐 FirefoxController activated. Blocking %1 domains")
                  .arg(BlockedHostMatcher::appliedCount(blockedDomains)));
    startPolling();
}

void FirefoxTabController::check() {
    checkTabLimit();
    // The tab's position is not logged here; only the host is.
    steerBlockedTabs(
        [](int, const QString &host) { Log::line(QStringLiteral("🚫 Blocking Firefox tab: %1").arg(host)); });
}

} // namespace halvane

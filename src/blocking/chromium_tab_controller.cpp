/*
 * The Chromium-family controller. Activation hands the limit and domains to the shared base and
 * starts polling. Each check, from a poll or a browser event, first holds the front window to the
 * tab limit, then steers blocked tabs across every window and profile, logging each new visit with
 * its position in its window.
 */
#include "blocking/chromium_tab_controller.h"

#include "blocking/blocked_host_matcher.h"
#include "platform/log.h"

namespace halvane {

ChromiumTabController::ChromiumTabController(BrowserTabs &tabs, Dependencies dependencies, QObject *parent)
    : BrowserTabController(tabs, std::move(dependencies), parent) {}

void ChromiumTabController::activate(int tabLimit, const QStringList &blockedDomains) {
    // Already active: nothing is logged and polling is not started a second time.
    if (!beginActivation(tabLimit, blockedDomains))
        return;
    Log::line(QStringLiteral("🌐 ChromiumController activated. Tab limit: %1, Blocking %2 domains")
                  .arg(QString::number(tabLimit), QString::number(BlockedHostMatcher::appliedCount(blockedDomains))));
    startPolling();
}

void ChromiumTabController::didDeactivate() {
    Log::line(QStringLiteral("✅ ChromiumController deactivated. Blocked %1 site visits.").arg(blockedSites().size()));
}

// Runs only while the tabs are known; the base calls it from both the poll and checkNow.
void ChromiumTabController::check() {
    checkTabLimit();
    // Read again after any closing, so positions are those of the tabs that remain.
    steerBlockedTabs([](int position, const QString &host) {
        Log::line(QStringLiteral("🚫 Blocking tab %1: %2").arg(QString::number(position), host));
    });
}

} // namespace halvane

#include "blocking/firefox_tab_controller.h"

#include "platform/log.h"

namespace halvane {

FirefoxTabController::FirefoxTabController(BrowserTabs &tabs, Dependencies dependencies, QObject *parent)
    : BrowserTabController(tabs, std::move(dependencies), parent) {}

void FirefoxTabController::activate(const QStringList &blockedDomains) {
    if (!beginActivation(blockedDomains))
        return;
    Log::line(QStringLiteral("🌐 SafariController activated. Blocking %1 domains").arg(blockedDomains.size()));
    startPolling();
}

void FirefoxTabController::check() {
    // Window by window, every blocked tab in one look: two tabs on the same address both go.
    const QList<BrowserTabs::Window> windows = tabs().windows();
    for (const BrowserTabs::Window &window : windows)
        for (const BrowserTabs::Tab &tab : window.tabs)
            if (const std::optional<QString> host = blockedHost(tab.url))
                redirectTab(tab, *host);
}

void FirefoxTabController::redirectTab(const BrowserTabs::Tab &tab, const QString &host) {
    Log::line(QStringLiteral("🚫 Blocking Safari tab: %1").arg(host));
    recordRedirect(host);
    tabs().navigate(tab.id, landingPageURL());
}

} // namespace halvane

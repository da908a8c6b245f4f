#include "blocking/chromium_tab_controller.h"

#include "platform/log.h"

namespace halvane {

ChromiumTabController::ChromiumTabController(BrowserTabs &tabs, Dependencies dependencies, QObject *parent)
    : BrowserTabController(tabs, std::move(dependencies), parent) {}

void ChromiumTabController::activate(int tabLimit, const QStringList &blockedDomains) {
    if (isActive())
        return;
    m_tabLimit = tabLimit;
    beginActivation(blockedDomains);
    Log::line(QStringLiteral("🌐 ChromeController activated. Tab limit: %1, Blocking %2 domains")
                  .arg(QString::number(tabLimit), QString::number(blockedDomains.size())));
    startPolling();
}

void ChromiumTabController::didDeactivate() {
    Log::line(QStringLiteral("✅ ChromeController deactivated. Blocked %1 site visits.").arg(blockedSites().size()));
}

void ChromiumTabController::check() {
    checkTabLimit();
    checkBlockedTabs();
}

void ChromiumTabController::checkTabLimit() {
    // Only the front window counts; without any window the count is 0.
    const std::optional<BrowserTabs::Window> front = tabs().frontWindow();
    const int n = front ? static_cast<int>(front->tabs.size()) : 0;
    if (n != m_currentTabCount) {
        m_currentTabCount = n;
        Q_EMIT currentTabCountChanged(n);
    }
    if (n > m_tabLimit)
        closeExcessTabs(front ? front->tabs : QList<BrowserTabs::Tab>{}, qint64(n) - m_tabLimit);
}

void ChromiumTabController::closeExcessTabs(const QList<BrowserTabs::Tab> &frontTabs, qint64 excess) {
    Log::line(QStringLiteral("📑 Closing %1 excess tabs (limit: %2)")
                  .arg(QString::number(excess), QString::number(m_tabLimit)));
    // The last tabs go, the very last first.
    const qsizetype count = std::min<qint64>(excess, frontTabs.size());
    QList<BrowserTabs::TabId> closing;
    closing.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        closing.append(frontTabs[frontTabs.size() - 1 - i].id);
    tabs().close(closing);
}

void ChromiumTabController::checkBlockedTabs() {
    // Read again after any closing, so positions are those of the tabs that remain.
    const std::optional<BrowserTabs::Window> front = tabs().frontWindow();
    if (!front)
        return;
    int position = 0;
    for (const BrowserTabs::Tab &tab : front->tabs) {
        ++position;
        if (const std::optional<QString> host = blockedHost(tab.url))
            redirectTab(position, tab, *host);
    }
}

void ChromiumTabController::redirectTab(int position, const BrowserTabs::Tab &tab, const QString &host) {
    Log::line(QStringLiteral("🚫 Blocking tab %1: %2").arg(QString::number(position), host));
    recordRedirect(host);
    // By the tab's own id, never by a position the user may have shifted since.
    tabs().navigate(tab.id, landingPageURL());
}

} // namespace halvane

/*
 * Drives Google Chrome through AppleScript source built as plain text. Each poll first reads the
 * front window's tab count and closes tabs from the end of its strip while the count exceeds the
 * limit, then reads the front window's addresses and points every blocked one at the landing page
 * by its position. runAppleScript turns each script's outcome into a value: an empty one on any
 * failure, with a log line for all but the not-running cases. The tab limit and the last count
 * read are kept in this class's own fields.
 */
#include "blocking/chrome_controller.h"

#include "platform/log.h"

namespace halvane {

ChromeController::ChromeController(Dependencies dependencies, QObject *parent)
    : BrowserTabController(std::move(dependencies), QString::fromLatin1(kBundleIdentifier), parent) {}

// Answers 0 rather than failing when Chrome has no window, so "no window" and "no tabs" read
// alike.
QString ChromeController::tabCountScript() {
    return QStringLiteral("tell application \"Google Chrome\"\n"
                          "    if (count of windows) > 0 then\n"
                          "        return count of tabs of front window\n"
                          "    else\n"
                          "        return 0\n"
                          "    end if\n"
                          "end tell");
}

// An empty list when no window is open, so nothing is steered.
QString ChromeController::tabURLsScript() {
    return QStringLiteral("tell application \"Google Chrome\"\n"
                          "    set urlList to {}\n"
                          "    if (count of windows) > 0 then\n"
                          "        repeat with t in tabs of front window\n"
                          "            set end of urlList to URL of t\n"
                          "        end repeat\n"
                          "    end if\n"
                          "    return urlList\n"
                          "end tell");
}

// Closes the last tab up to `excess` times but stops once the count falls to the limit. For
// example, with excess 3 and limit 10, if the user closed one tab after the count of 13 was read,
// the script starts at 12 and closes two, stopping at 10.
QString ChromeController::closeExcessTabsScript(qint64 excess, int limit) {
    return QStringLiteral("tell application \"Google Chrome\"\n"
                          "    if (count of windows) > 0 then\n"
                          "        set tabCount to count of tabs of front window\n"
                          "        set tabsToClose to ") +
           QString::number(excess) +
           QStringLiteral("\n"
                          "        repeat tabsToClose times\n"
                          "            if tabCount > ") +
           QString::number(limit) +
           QStringLiteral(" then\n"
                          "                close last tab of front window\n"
                          "                set tabCount to tabCount - 1\n"
                          "            end if\n"
                          "        end repeat\n"
                          "    end if\n"
                          "end tell");
}

// Positions count from 1, as AppleScript numbers tabs. A position past the current count is
// skipped, so a tab closed since the addresses were read changes nothing.
QString ChromeController::redirectTabScript(int position, const QString &landingPageURL) {
    const QString n = QString::number(position);
    return QStringLiteral("tell application \"Google Chrome\"\n"
                          "    if (count of windows) > 0 then\n"
                          "        set tabCount to count of tabs of front window\n"
                          "        if ") +
           n +
           QStringLiteral(" <= tabCount then\n"
                          "            set URL of tab ") +
           n + QStringLiteral(" of front window to \"") + landingPageURL +
           QStringLiteral("\"\n"
                          "        end if\n"
                          "    end if\n"
                          "end tell");
}

// A second activation while active is ignored, keeping the first limit and domains.
void ChromeController::activate(int tabLimit, const QStringList &blockedDomains) {
    if (isActive())
        return;
    // Stored before activation begins so the first poll already closes against this limit.
    m_tabLimit = tabLimit;
    beginActivation(blockedDomains);
    Log::line(QStringLiteral("🌐 ChromeController activated. Tab limit: %1, Blocking %2 domains")
                  .arg(QString::number(tabLimit), QString::number(blockedDomains.size())));
    startPolling();
}

void ChromeController::didDeactivate() {
    Log::line(QStringLiteral("✅ ChromeController deactivated. Blocked %1 site visits.").arg(blockedSites().size()));
}

// Closing comes first so that the addresses, read afterwards, give positions of the tabs that
// remain.
void ChromeController::poll() {
    checkTabLimit();
    checkBlockedTabs();
}

void ChromeController::checkTabLimit() {
    // No integer means the script failed or Chrome is not running; the last count and the tabs are
    // then left alone.
    const std::optional<qint64> count = runAppleScript(tabCountScript()).integerValue();
    if (!count)
        return;
    const int n = static_cast<int>(*count);
    if (n != m_currentTabCount) {
        m_currentTabCount = n;
        Q_EMIT currentTabCountChanged(n);
    }
    // For example, 13 tabs against a limit of 10 closes 3.
    if (*count > m_tabLimit)
        closeExcessTabs(*count - m_tabLimit);
}

void ChromeController::closeExcessTabs(qint64 excess) {
    Log::line(QStringLiteral("📑 Closing %1 excess tabs (limit: %2)")
                  .arg(QString::number(excess), QString::number(m_tabLimit)));
    runAppleScript(closeExcessTabsScript(excess, m_tabLimit));
}

void ChromeController::checkBlockedTabs() {
    // Each blocked address found in the front window's list is redirected by its position in that
    // list.
    forEachBlockedTab(runAppleScript(tabURLsScript()),
                      [this](int position, const QString &, const QString &host) { redirectTab(position, host); });
}

void ChromeController::redirectTab(int position, const QString &host) {
    Log::line(QStringLiteral("🚫 Blocking tab %1: %2").arg(QString::number(position), host));
    // The host is recorded and the page server's state set before the tab is sent there, so the
    // page shows this site.
    recordRedirect(host);
    runAppleScript(redirectTabScript(position, landingPageURL()));
}

// Every failure returns an empty value, which callers read as "nothing to act on".
ScriptValue ChromeController::runAppleScript(const QString &source) {
    const ScriptOutcome outcome = scripts().run(source);
    switch (outcome.kind) {
    case ScriptOutcome::Kind::Succeeded:
        return outcome.value;
    case ScriptOutcome::Kind::NotCreated:
        Log::line(QStringLiteral("❌ Failed to create AppleScript"));
        return {};
    case ScriptOutcome::Kind::Failed:
        // Not running (-600) or gone since the running check (-609): nothing worth saying.
        if (outcome.errorNumber == -600 || outcome.errorNumber == -609)
            return {};
        Log::line(QStringLiteral("❌ AppleScript error: %1").arg(outcome.errorDescription()));
        return {};
    }
    return {};
}

} // namespace halvane

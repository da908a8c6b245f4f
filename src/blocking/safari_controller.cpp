/*
 * Keeps browser tabs off blocked sites by polling with scripts. activate passes the domains to
 * beginActivation and starts polling only if that accepts them. Each poll runs tabURLsScript and
 * hands the resulting list to forEachBlockedTab; for each tab that its callback reports, the host
 * is recorded and redirectTabScript is run with the landing page. Every script goes through
 * runAppleScript, which returns the value on success and an empty ScriptValue on any failure, so a
 * failed poll simply finds no tabs.
 */
#include "blocking/safari_controller.h"

#include "platform/log.h"

namespace halvane {

SafariController::SafariController(Dependencies dependencies, QObject *parent)
    : BrowserTabController(std::move(dependencies), QString::fromLatin1(kBundleIdentifier), parent) {}

// Builds a flat list of every tab's URL across all windows, in window then tab order; with no
// windows open the list comes back empty.
QString SafariController::tabURLsScript() {
    return QStringLiteral("tell application \"Safari\"\n"
                          "    set urlList to {}\n"
                          "    if (count of windows) > 0 then\n"
                          "        repeat with w in windows\n"
                          "            repeat with t in tabs of w\n"
                          "                set end of urlList to URL of t\n"
                          "            end repeat\n"
                          "        end repeat\n"
                          "    end if\n"
                          "    return urlList\n"
                          "end tell");
}

// The generated script stops at the first tab, in window then tab order, whose URL equals tabURL
// exactly. It points that tab at the landing page and returns true, or returns false if none
// matches; redirectTab ignores the result.
QString SafariController::redirectTabScript(const QString &tabURL, const QString &landingPageURL) {
    // The tab URL comes from the page the user opened: it goes in only as the contents of a string literal.
    return QStringLiteral("tell application \"Safari\"\n"
                          "    if (count of windows) > 0 then\n"
                          "        repeat with w in windows\n"
                          "            repeat with t in tabs of w\n"
                          "                if URL of t is \"") +
           ScriptRunner::escapeForLiteral(tabURL) +
           QStringLiteral("\" then\n"
                          "                    set URL of t to \"") +
           landingPageURL +
           QStringLiteral("\"\n"
                          "                    return true\n"
                          "                end if\n"
                          "            end repeat\n"
                          "        end repeat\n"
                          "    end if\n"
                          "    return false\n"
                          "end tell");
}

void SafariController::activate(const QStringList &blockedDomains) {
    // A refused activation returns before logging or polling.
    if (!beginActivation(blockedDomains))
        return;
    Log::line(QStringLiteral("🌐 SafariController activated. Blocking %1 domains").arg(blockedDomains.size()));
    startPolling();
}

void SafariController::poll() {
    checkBlockedTabs();
}

void SafariController::checkBlockedTabs() {
    forEachBlockedTab(runAppleScript(tabURLsScript()),
                      [this](int, const QString &url, const QString &host) { redirectTab(url, host); });
}

void SafariController::redirectTab(const QString &url, const QString &host) {
    Log::line(QStringLiteral("🚫 Blocking Safari tab: %1").arg(host));
    recordRedirect(host);
    runAppleScript(redirectTabScript(url, landingPageURL()));
}

ScriptValue SafariController::runAppleScript(const QString &source) {
    const ScriptOutcome outcome = scripts().run(source);
    switch (outcome.kind) {
    case ScriptOutcome::Kind::Succeeded:
        return outcome.value;
    case ScriptOutcome::Kind::NotCreated:
        Log::system(QStringLiteral("com.halvane.focus"), QStringLiteral("SafariController"), Log::Level::Error,
                    QStringLiteral("❌ Failed to create AppleScript"));
        return {};
    case ScriptOutcome::Kind::Failed: {
        // A failure that carries no error number counts as 0, so it lands in the general branch
        // and is logged as error 0 with its message, or Unknown.
        const qint64 number = outcome.errorNumber.value_or(0);
        if (number == -1743) {
            Log::line(
                QStringLiteral("⚠️ Safari automation not authorized. User needs to grant permission in System "
                               "Settings → Privacy → Automation"));
        } else if (number != -600 && number != -609) {
            Log::line(QStringLiteral("❌ Safari AppleScript error %1: %2")
                          .arg(QString::number(number), outcome.errorMessage.value_or(QStringLiteral("Unknown"))));
        }
        return {};
    }
    }
    // Reached only if kind holds a value outside the three handled cases; it gives the same empty
    // result as a failure.
    return {};
}

} // namespace halvane

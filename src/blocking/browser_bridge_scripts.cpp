/*
 * Stands in for a script runner: answer recognises the exact scripts the tab controllers generate,
 * pulls their numbers and URLs back out, and serves them from the tab state the browser bridge
 * last received. Lists are read first and acted on later: tabURLs records each listed tab's
 * connection and id in m_listed, and redirect turns a 1-based position back into that id.
 * unknownState gates every recognised script on its family being connected with some state
 * received. steerOnEvents sets a flag so that checks caused by bridge events skip the full refresh
 * that polls request.
 */
#include "blocking/browser_bridge_scripts.h"

#include "blocking/browser_tab_controller.h"
#include "blocking/chrome_controller.h"
#include "blocking/safari_controller.h"
#include "platform/log.h"
#include "platform/workspace.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace halvane {

namespace {

ScriptOutcome notRunning() {
    return ScriptOutcome::failure(-600, QStringLiteral("Application isn’t running."));
}

// Drops each backslash and keeps the character after it, undoing the quoting of a script literal:
// the text a\"b becomes a"b. A backslash in the last position is kept.
QString unescapeLiteral(const QString &escaped) {
    QString out;
    out.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == QLatin1Char('\\') && i + 1 < escaped.size())
            ++i;
        out.append(escaped[i]);
    }
    return out;
}

} // namespace

BrowserBridgeScripts::BrowserBridgeScripts(BrowserBridge &bridge, Workspace &workspace)
    : m_bridge(bridge), m_workspace(workspace) {}

void BrowserBridgeScripts::steerOnEvents(BrowserTabController &chrome, BrowserTabController &safari) {
    QObject::connect(&m_bridge, &BrowserBridge::tabsChanged, &chrome, [this, &chrome, &safari](BrowserFamily family) {
        // Held only while checkNow runs, so tabCount and allTabURLs reached from inside it skip
        // their bridge refresh.
        m_checkingEvent = true;
        (family == BrowserFamily::chromium ? chrome : safari).checkNow();
        m_checkingEvent = false;
    });
}

std::optional<BrowserFamily> BrowserBridgeScripts::familyOfBundleIdentifier(const QString &bundleIdentifier) {
    if (bundleIdentifier == QLatin1String(ChromeController::kBundleIdentifier))
        return BrowserFamily::chromium;
    if (bundleIdentifier == QLatin1String(SafariController::kBundleIdentifier))
        return BrowserFamily::firefox;
    return std::nullopt;
}

bool BrowserBridgeScripts::isFamilyProgram(BrowserFamily family, const QString &executablePath) {
    static const QSet<QString> chromium{QStringLiteral("chromium"),    QStringLiteral("chromium-browser"),
                                        QStringLiteral("chrome"),      QStringLiteral("brave"),
                                        QStringLiteral("vivaldi-bin"), QStringLiteral("msedge")};
    static const QSet<QString> firefox{QStringLiteral("firefox"), QStringLiteral("firefox-esr"),
                                       QStringLiteral("firefox-bin")};
    // Only the file name is compared, so the directory does not matter: /usr/lib/x/firefox-esr
    // matches through "firefox-esr".
    const QString name = QFileInfo(executablePath).fileName();
    return (family == BrowserFamily::chromium ? chromium : firefox).contains(name);
}

std::optional<bool> BrowserBridgeScripts::isTargetRunning(const QString &bundleIdentifier) {
    const std::optional<BrowserFamily> family = familyOfBundleIdentifier(bundleIdentifier);
    if (!family)
        return std::nullopt;
    // A connected extension counts as running without scanning processes. Otherwise any running
    // program whose executable name belongs to the family counts, and programs with no known path
    // are skipped.
    if (m_bridge.isConnected(*family))
        return true;
    const QList<RunningApp> apps = m_workspace.runningApplications();
    return std::any_of(apps.cbegin(), apps.cend(), [&](const RunningApp &app) {
        return app.executablePath && isFamilyProgram(*family, *app.executablePath);
    });
}

std::optional<ScriptOutcome> BrowserBridgeScripts::unknownState(BrowserFamily family) {
    // Connecting clears the logged mark, so a later disconnect is logged once again.
    if (m_bridge.isConnected(family)) {
        m_reportedUnknown.remove(family);
        // Connected, its first state still on the way: nothing is known yet.
        if (m_bridge.profiles(family).isEmpty())
            return notRunning();
        return std::nullopt;
    }
    // The line is logged once for each stretch without a connection, not on every poll.
    if (!m_reportedUnknown.contains(family)) {
        m_reportedUnknown.insert(family);
        Log::line(QStringLiteral("🌐 No browser connected (%1): its tabs are unknown until the Halvane extension "
                                 "connects")
                      .arg(BrowserBridge::familyName(family)));
    }
    return notRunning();
}

std::optional<ScriptOutcome> BrowserBridgeScripts::answer(const QString &source) {
    static const QRegularExpression closeExcess(
        QStringLiteral("set tabsToClose to (\\d+)\\n.*if tabCount > (-?\\d+) then"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression redirect(QStringLiteral("if (-?\\d+) <= tabCount then\\n\\s*set URL of tab "
                                                            "-?\\d+ of front window to \"([^\"\\\\]*)\""));
    static const QRegularExpression redirectFirst(
        QStringLiteral("if URL of t is \"((?:[^\"\\\\]|\\\\.)*)\" then\\n\\s*set URL of t to \"([^\"\\\\]*)\""));

    // The first line of the script picks the family; text that starts with neither gets no outcome
    // at all.
    const bool chromeScript = source.startsWith(QLatin1String("tell application \"Google Chrome\"\n"));
    const bool safariScript = source.startsWith(QLatin1String("tell application \"Safari\"\n"));
    if (!chromeScript && !safariScript)
        return std::nullopt;
    const BrowserFamily family = chromeScript ? BrowserFamily::chromium : BrowserFamily::firefox;

    // Each script is recognised only when it reads exactly as the controller writes it.
    std::function<ScriptOutcome()> run;
    if (source == ChromeController::tabCountScript()) {
        run = [this] { return tabCount(); };
    } else if (source == ChromeController::tabURLsScript()) {
        run = [this] { return tabURLs(); };
    } else if (source == SafariController::tabURLsScript()) {
        run = [this] { return allTabURLs(); };
    } else if (const auto m = closeExcess.match(source); chromeScript && m.hasMatch()) {
        // The regex only pulls the numbers out. Rebuilding the script from them and comparing the
        // whole text is what makes recognition exact, and a number that fails to parse leaves run
        // empty.
        bool okExcess = false, okLimit = false;
        const qint64 excess = m.captured(1).toLongLong(&okExcess);
        const int limit = m.captured(2).toInt(&okLimit);
        if (okExcess && okLimit && source == ChromeController::closeExcessTabsScript(excess, limit))
            run = [this, excess, limit] { return this->closeExcess(excess, limit); };
    } else if (const auto r = redirect.match(source); chromeScript && r.hasMatch()) {
        bool ok = false;
        const int position = r.captured(1).toInt(&ok);
        const QString url = r.captured(2);
        if (ok && source == ChromeController::redirectTabScript(position, url))
            run = [this, position, url] { return this->redirect(position, url); };
    } else if (const auto f = redirectFirst.match(source); safariScript && f.hasMatch()) {
        // The captured tab URL is still quoted as the controller wrote it, so it is unescaped
        // before the script is rebuilt from it and before it is compared with tab URLs.
        const QString tabURL = unescapeLiteral(f.captured(1));
        const QString url = f.captured(2);
        if (source == SafariController::redirectTabScript(tabURL, url))
            run = [this, tabURL, url] { return this->redirectFirst(tabURL, url); };
    }
    if (!run)
        return std::nullopt;
    // Checked only after recognition, so unrelated text gets no outcome even while no browser is
    // connected.
    if (std::optional<ScriptOutcome> unknown = unknownState(family))
        return unknown;
    return run();
}

std::optional<std::pair<int, BrowserWindow>> BrowserBridgeScripts::chromiumFrontWindow() const {
    const QList<const BrowserBridge::Profile *> profiles = m_bridge.profiles(BrowserFamily::chromium);
    // Takes the first profile, in the order profiles() returns them, that has any window. In it,
    // the window whose id matches frontWindow is used, or the profile's first window when none
    // matches.
    for (const BrowserBridge::Profile *profile : profiles) {
        if (profile->windows.isEmpty())
            continue;
        for (const BrowserWindow &window : profile->windows)
            if (window.id == profile->frontWindow)
                return std::make_pair(profile->connection, window);
        return std::make_pair(profile->connection, profile->windows.first());
    }
    return std::nullopt;
}

ScriptOutcome BrowserBridgeScripts::tabCount() {
    // The first script of each poll: the poll also asks the browsers for their whole state, behind the events.
    if (!m_checkingEvent)
        m_bridge.refresh(BrowserFamily::chromium);
    // With no front window the count is 0.
    const auto front = chromiumFrontWindow();
    return ScriptOutcome::success(ScriptValue::fromInteger(front ? front->second.tabs.size() : 0));
}

ScriptOutcome BrowserBridgeScripts::tabURLs() {
    // Cleared on every listing, so positions from an older list never reach redirect.
    m_listed.clear();
    QList<ScriptValue> urls;
    if (const auto front = chromiumFrontWindow()) {
        for (const BrowserTab &tab : front->second.tabs) {
            m_listed.append({front->first, tab.id});
            urls.append(ScriptValue::fromText(tab.url));
        }
    }
    return ScriptOutcome::success(ScriptValue::fromList(urls));
}

ScriptOutcome BrowserBridgeScripts::closeExcess(qint64 excess, int limit) {
    const auto front = chromiumFrontWindow();
    if (!front)
        return ScriptOutcome::success();
    const QList<BrowserTab> &tabs = front->second.tabs;
    // Tabs are closed from the end of the window backwards, and never more than the number above
    // the limit. For example, 12 tabs with limit 10 and excess 5 give min(5, 2) = 2: the ids of
    // tabs[11] and tabs[10].
    const qint64 count = std::min<qint64>(excess, tabs.size() - static_cast<qint64>(limit));
    QList<qint64> ids;
    for (qint64 i = 0; i < count; ++i)
        ids.append(tabs[tabs.size() - 1 - i].id);
    m_bridge.closeTabs(front->first, ids);
    return ScriptOutcome::success();
}

ScriptOutcome BrowserBridgeScripts::redirect(int position, const QString &url) {
    // position is 1-based into the last tabURLs list; an out-of-range position navigates nothing
    // and still reports success.
    if (position >= 1 && position <= m_listed.size()) {
        const TabRef &tab = m_listed[position - 1];
        m_bridge.navigate(tab.connection, tab.tabId, url);
    }
    return ScriptOutcome::success();
}

ScriptOutcome BrowserBridgeScripts::allTabURLs() {
    if (!m_checkingEvent)
        m_bridge.refresh(BrowserFamily::firefox);
    QList<ScriptValue> urls;
    // Every tab of every window of every connected firefox-family profile, in that order, as one
    // flat list.
    for (const BrowserBridge::Profile *profile : m_bridge.profiles(BrowserFamily::firefox))
        for (const BrowserWindow &window : profile->windows)
            for (const BrowserTab &tab : window.tabs)
                urls.append(ScriptValue::fromText(tab.url));
    return ScriptOutcome::success(ScriptValue::fromList(urls));
}

ScriptOutcome BrowserBridgeScripts::redirectFirst(const QString &tabURL, const QString &url) {
    // Exact URL match. Only the first matching tab across profiles and windows is navigated, and
    // the returned bool says whether one was found.
    for (const BrowserBridge::Profile *profile : m_bridge.profiles(BrowserFamily::firefox))
        for (const BrowserWindow &window : profile->windows)
            for (const BrowserTab &tab : window.tabs)
                if (tab.url == tabURL) {
                    m_bridge.navigate(profile->connection, tab.id, url);
                    return ScriptOutcome::success(ScriptValue::fromBool(true));
                }
    return ScriptOutcome::success(ScriptValue::fromBool(false));
}

} // namespace halvane

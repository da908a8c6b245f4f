/*
 * Adapts the browser bridge's state for one browser family to the BrowserTabs interface. Window
 * and tab lists are rebuilt on each call from the profiles the bridge holds for that family.
 * Commands go to the bridge keyed by profile connection and tab id. The bridge's tabsChanged
 * signal is filtered to this family and re-emitted as changed(). A browser counts as running when
 * it has a live connection or, failing that, when a running program's executable name matches the
 * family. m_reportedUnknown limits the "no browser connected" log to one line per stretch without
 * a connection.
 */
#include "platform/linux/bridge_browser_tabs.h"

#include "platform/log.h"
#include "platform/workspace.h"

#include <QFileInfo>
#include <QSet>

namespace halvane {

BridgeBrowserTabs::BridgeBrowserTabs(BrowserBridge &bridge, Workspace &workspace, BrowserFamily family, QObject *parent)
    : BrowserTabs(parent), m_bridge(bridge), m_workspace(workspace), m_family(family) {
    // Changes the bridge reports for other families are dropped here, so listeners hear only about
    // this family.
    connect(&m_bridge, &BrowserBridge::tabsChanged, this, [this](BrowserFamily changed) {
        if (changed == m_family)
            Q_EMIT this->changed();
    });
}

bool BridgeBrowserTabs::isFamilyProgram(BrowserFamily family, const QString &executablePath) {
    static const QSet<QString> chromium{QStringLiteral("chromium"),    QStringLiteral("chromium-browser"),
                                        QStringLiteral("chrome"),      QStringLiteral("brave"),
                                        QStringLiteral("vivaldi-bin"), QStringLiteral("msedge")};
    static const QSet<QString> firefox{QStringLiteral("firefox"), QStringLiteral("firefox-esr"),
                                       QStringLiteral("firefox-bin")};
    // Only the file name is compared, so "/usr/lib/chromium/chromium" matches "chromium". Any
    // family other than chromium is checked against the firefox set.
    const QString name = QFileInfo(executablePath).fileName();
    return (family == BrowserFamily::chromium ? chromium : firefox).contains(name);
}

bool BridgeBrowserTabs::isRunning() {
    if (m_bridge.isConnected(m_family))
        return true;
    // A browser running without the extension still counts as running. Apps whose executablePath
    // is absent never match.
    const QList<RunningApp> apps = m_workspace.runningApplications();
    return std::any_of(apps.cbegin(), apps.cend(), [this](const RunningApp &app) {
        return app.executablePath && isFamilyProgram(m_family, *app.executablePath);
    });
}

bool BridgeBrowserTabs::isConnected() const {
    return m_bridge.isConnected(m_family);
}

bool BridgeBrowserTabs::knowsTabs() {
    if (m_bridge.isConnected(m_family)) {
        // Clearing the flag here lets the log line come back after this connection drops.
        m_reportedUnknown = false;
        // Connected, its first state still on the way: nothing is known yet.
        return !m_bridge.profiles(m_family).isEmpty();
    }
    if (!m_reportedUnknown) {
        m_reportedUnknown = true;
        Log::line(QStringLiteral("🌐 No browser connected (%1): its tabs are unknown until the Halvane extension "
                                 "connects")
                      .arg(BrowserBridge::familyName(m_family)));
    }
    return false;
}

BrowserTabs::Window BridgeBrowserTabs::windowOf(const BrowserBridge::Profile &profile, const BrowserWindow &window) {
    // A tab's id pairs the profile's connection with the browser's own tab id, so equal ids from
    // two profiles stay distinct.
    Window result{window.id, {}};
    result.tabs.reserve(window.tabs.size());
    for (const BrowserTab &tab : window.tabs)
        result.tabs.append(Tab{TabId{profile.connection, tab.id}, tab.url, tab.visit, tab.steered});
    return result;
}

QList<BrowserTabs::Window> BridgeBrowserTabs::windows() const {
    QList<Window> result;
    // Windows come out in the order the bridge lists profiles, and each profile's windows in their
    // own order.
    for (const BrowserBridge::Profile *profile : m_bridge.profiles(m_family))
        for (const BrowserWindow &window : profile->windows)
            result.append(windowOf(*profile, window));
    return result;
}

std::optional<BrowserTabs::Window> BridgeBrowserTabs::frontWindow() const {
    // The profile focused last that has a window; its front window, or its first when the front one is unknown.
    for (const BrowserBridge::Profile *profile : m_bridge.profiles(m_family)) {
        if (profile->windows.isEmpty())
            continue;
        for (const BrowserWindow &window : profile->windows)
            if (window.id == profile->frontWindow)
                return windowOf(*profile, window);
        // The profile's frontWindow id matched none of its windows, so its first window stands in.
        return windowOf(*profile, profile->windows.first());
    }
    return std::nullopt;
}

void BridgeBrowserTabs::refresh() {
    m_bridge.refresh(m_family);
}

void BridgeBrowserTabs::close(const QList<TabId> &tabs) {
    // One command per profile, its tabs in the order given.
    QList<int> profiles;
    // Example: tabs (1,a), (2,b), (1,c) give profiles [1,2], then closeTabs(1,[a,c]) and
    // closeTabs(2,[b]).
    for (const TabId &tab : tabs)
        if (!profiles.contains(tab.profile))
            profiles.append(tab.profile);
    for (const int profile : std::as_const(profiles)) {
        QList<qint64> ids;
        for (const TabId &tab : tabs)
            if (tab.profile == profile)
                ids.append(tab.tab);
        m_bridge.closeTabs(profile, ids);
    }
}

void BridgeBrowserTabs::navigate(const TabId &tab, const QString &url) {
    m_bridge.navigate(tab.profile, tab.tab, url);
}

void BridgeBrowserTabs::setSteering(const QStringList &domains, const QString &landingURL) {
    m_bridge.setSteering(m_family, domains, landingURL);
}

} // namespace halvane

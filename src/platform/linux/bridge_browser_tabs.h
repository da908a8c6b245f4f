#pragma once

#include "platform/browser_bridge.h"
#include "platform/browser_tabs.h"

namespace halvane {

class Workspace;

// A browser family's tabs through the browser bridge: what its profiles last told, commands by the tab's own id.
// With no profile of the family connected, its tabs are unknown, and the first look says so in one log line (again
// after a connection comes and goes).
class BridgeBrowserTabs final : public BrowserTabs {
    Q_OBJECT
public:
    BridgeBrowserTabs(BrowserBridge &bridge, Workspace &workspace, BrowserFamily family, QObject *parent = nullptr);

    bool isRunning() override;
    bool isConnected() const override;
    bool knowsTabs() override;
    QList<Window> windows() const override;
    std::optional<Window> frontWindow() const override;
    void refresh() override;
    void close(const QList<TabId> &tabs) override;
    void navigate(const TabId &tab, const QString &url) override;
    void setSteering(const QStringList &domains, const QString &landingURL) override;

    // Whether a running program is a browser of the family (by its executable's name).
    static bool isFamilyProgram(BrowserFamily family, const QString &executablePath);

private:
    static Window windowOf(const BrowserBridge::Profile &profile, const BrowserWindow &window);

    BrowserBridge &m_bridge;
    Workspace &m_workspace;
    BrowserFamily m_family;
    bool m_reportedUnknown = false;
};

} // namespace halvane

#pragma once

#include "platform/browser_bridge.h"
#include "platform/script_runner.h"

#include <QList>
#include <QSet>

#include <optional>

namespace halvane {

class BrowserTabController;
class Workspace;

// Answers exactly the tab controllers' scripts through the browser bridge: the Chrome controller's act on the
// Chromium family and its front window (that of the profile focused last), the Safari controller's on every window of
// the Firefox family. Lists come from what the browsers last told; a tab is sent away or closed by the id it had in
// the list the controller read, never by a position that the user may have shifted since. With no browser of the
// family connected the state is unknown: the scripts answer "not running" and one log line says so.
class BrowserBridgeScripts {
public:
    BrowserBridgeScripts(BrowserBridge &bridge, Workspace &workspace);

    // For the script runner: an outcome for the controllers' scripts, none for any other text.
    std::optional<ScriptOutcome> answer(const QString &source);
    // A family is there when one of its profiles is connected or one of its browsers runs.
    std::optional<bool> isTargetRunning(const QString &bundleIdentifier);

    // A change the browsers tell of checks the family's controller at once (the Chrome controller for the Chromium
    // family, the Safari controller for Firefox); their polls stay as the safety net.
    // Such a check reads what the event just told and pulls no whole state; the poll does that.
    void steerOnEvents(BrowserTabController &chrome, BrowserTabController &safari);

    static std::optional<BrowserFamily> familyOfBundleIdentifier(const QString &bundleIdentifier);
    // Whether a running program is a browser of the family (by its executable's name).
    static bool isFamilyProgram(BrowserFamily family, const QString &executablePath);

private:
    struct TabRef {
        int connection = 0;
        qint64 tabId = 0;
    };

    std::optional<ScriptOutcome> unknownState(BrowserFamily family);
    // The front window of the most recently focused Chromium profile.
    std::optional<std::pair<int, BrowserWindow>> chromiumFrontWindow() const;

    ScriptOutcome tabCount();
    ScriptOutcome tabURLs();
    ScriptOutcome closeExcess(qint64 excess, int limit);
    ScriptOutcome redirect(int position, const QString &url);
    ScriptOutcome allTabURLs();
    ScriptOutcome redirectFirst(const QString &tabURL, const QString &url);

    BrowserBridge &m_bridge;
    Workspace &m_workspace;
    // The tabs of the last front-window list, by position.
    QList<TabRef> m_listed;
    QSet<BrowserFamily> m_reportedUnknown;
    bool m_checkingEvent = false;
};

} // namespace halvane

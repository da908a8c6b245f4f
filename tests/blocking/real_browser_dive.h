#pragma once

#include "blocking/blocked_page_server.h"
#include "blocking/browser_tab_controller.h"
#include "platform/browser_bridge.h"
#include "platform/clock.h"
#include "platform/linux/bridge_browser_tabs.h"
#include "platform/linux/browser_bridge_server.h"
#include "platform/linux/workspace_app_quitter.h"
#include "platform/scheduler.h"
#include "session/dive_manager.h"
#include "session/focus_pattern_storage.h"
#include "session/session_task_storage.h"
#include "support/fake_accessibility.h"
#include "support/in_memory_activity_inhibitor.h"
#include "support/in_memory_audio_output.h"
#include "support/in_memory_user_defaults.h"
#include "support/in_memory_workspace.h"
#include "support/log_capture.h"
#include "support/real_browsers.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace halvane::test {

// A dive engine over the real bridge, socket and host program, with real headless Chromium and Firefox ESR.
struct RealBrowserDive {
    // What a quiet machine does in a second can take minutes on a busy one. Every wait of a test on the browsers,
    // the app or the pages draws on one generous budget, so that a wait that runs out still fails with its own
    // message inside the test's time in ctest (TIMEOUT in CMakeLists.txt leaves room for starting and stopping).
    static constexpr qint64 kWaitBudgetMs = 9 * 60 * 1000;

    RealBrowserDive();

    RealBrowsers::Paths paths() const;

    // Until `done`, for at most `atMostMs` and what is left of the budget.
    template <typename Done> bool waitFor(Done done, qint64 atMostMs = kWaitBudgetMs) const {
        const qint64 left = std::max<qint64>(0, kWaitBudgetMs - started.elapsed());
        return QTest::qWaitFor(done, static_cast<int>(std::min(left, atMostMs)));
    }

    // As the extensions last told them.
    QList<BrowserTab> tabs(BrowserFamily family) const;
    QStringList tabUrls(BrowserFamily family) const;
    int tabCount(BrowserFamily family) const;
    int landingRequests(const QString &browser) const;
    // How often the pages server was asked for `hostAndPath`.
    int pageRequests(const QString &hostAndPath) const;
    BrowserTabController &tabController(BrowserFamily family) const;
    // The dive's distraction attempts, or -1 with no dive.
    int attempts() const;

    QElapsedTimer started;
    LogCapture log;
    QTemporaryDir runtime;
    LocalPages pages;
    SystemClock clock;
    QtScheduler scheduler;
    InMemoryUserDefaults defaults;
    InMemoryWorkspace workspace;
    BrowserBridge bridge;
    BridgeBrowserTabs chromiumTabs{bridge, workspace, BrowserFamily::chromium};
    BridgeBrowserTabs firefoxTabs{bridge, workspace, BrowserFamily::firefox};
    WorkspaceAppQuitter quitter{workspace};
    FakeAccessibility accessibility;
    InMemoryAudioOutput audio;
    InMemoryActivityInhibitor activity;
    BlockedPageServer pageServer{scheduler};
    FocusPatternStorage statistics{defaults, clock};
    SessionTaskStorage tasks{defaults, clock};
    std::unique_ptr<DiveManager> engine;
    BrowserBridgeServer server{bridge, runtime.path() + QStringLiteral("/halvane/browser-bridge.socket")};
};

// One tab walks a list of addresses one visit at a time. The pages the dive's pages server shows at "/start" and on
// the landing page ask it for their next address, which it hands out once, when the walk releases it.
class AddressWalk {
public:
    AddressWalk(RealBrowserDive &dive, QStringList visits, QString last);

    // A browser of `family`, routed through the pages server, opens "/start"; a dive in `mode` starts once the
    // extension told of it, and the tab visits each address in turn, each counted as one distraction attempt before
    // the next, and last loads the unrelated address once: empty, or what went wrong.
    std::string run(RealBrowsers &browsers, BrowserFamily family, const DiveMode &mode);

private:
    std::string requested() const;
    bool offered(const std::function<bool()> &arrived, const std::function<bool()> &dropped);

    RealBrowserDive &f;
    QStringList visits;
    QString last;
    QStringList walk;
    qsizetype released = 0;
    qsizetype handedOut = 0;
    int pagesServed = 0;
};

} // namespace halvane::test

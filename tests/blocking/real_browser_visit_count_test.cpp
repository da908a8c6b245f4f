#include "blocking/blocked_page_server.h"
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

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

namespace halvane {
namespace {

using test::LocalPages;
using test::RealBrowsers;

// A dive engine over the real bridge, socket and host program, with a real headless browser.
struct VisitCountDive {
    VisitCountDive() {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        workspace.ownPid = 1;
        engine = std::make_unique<DiveManager>(DiveManager::Dependencies{
            clock, scheduler, defaults, workspace, quitter, chromiumTabs, firefoxTabs, accessibility, audio, activity,
            pageServer, statistics, tasks, nullptr, pages.allowed(QStringLiteral("landing"))});
    }

    RealBrowsers::Paths paths() const {
        return {QStringLiteral(HALVANE_BROWSER_HOST), QStringLiteral(HALVANE_EXTENSION_DIR),
                QStringLiteral(HALVANE_FIREFOX_ADDON), runtime.path()};
    }

    QStringList tabUrls(BrowserFamily family) const {
        QStringList urls;
        for (const BrowserBridge::Profile *profile : bridge.profiles(family))
            for (const BrowserWindow &window : profile->windows)
                for (const BrowserTab &tab : window.tabs)
                    urls << tab.url;
        return urls;
    }

    test::LogCapture log;
    QTemporaryDir runtime;
    LocalPages pages;
    SystemClock clock;
    QtScheduler scheduler;
    test::InMemoryUserDefaults defaults;
    test::InMemoryWorkspace workspace;
    BrowserBridge bridge;
    BridgeBrowserTabs chromiumTabs{bridge, workspace, BrowserFamily::chromium};
    BridgeBrowserTabs firefoxTabs{bridge, workspace, BrowserFamily::firefox};
    WorkspaceAppQuitter quitter{workspace};
    test::FakeAccessibility accessibility;
    test::InMemoryAudioOutput audio;
    test::InMemoryActivityInhibitor activity;
    BlockedPageServer pageServer{scheduler};
    FocusPatternStorage statistics{defaults, clock};
    SessionTaskStorage tasks{defaults, clock};
    std::unique_ptr<DiveManager> engine;
    BrowserBridgeServer server{bridge, runtime.path() + QStringLiteral("/halvane/browser-bridge.socket")};
};

constexpr int kVisits = 20;

// Visits the browser itself starts, as a typed address or a bookmark does, each from a blank page to a blocked
// site: every one is taken to the landing page by the browser's rules, told to the app as one visit and counted once.
void countBrowserStartedVisits(BrowserFamily family) {
    VisitCountDive f;
    ASSERT_TRUE(f.server.listen());
    RealBrowsers browsers(f.paths());
    const bool chromium = family == BrowserFamily::chromium;
    ASSERT_TRUE(chromium ? browsers.startChromium(QStringLiteral("about:blank"))
                         : browsers.startFirefox({QStringLiteral("about:blank")}, true));
    const auto navigate = [&](const QString &url) {
        return chromium ? browsers.navigateChromium(url) : browsers.navigateFirefox(url);
    };
    // The visits the extension told the app the browser's rules steered, each by its number.
    QSet<qint64> steeredVisits;
    QObject::connect(&f.bridge, &BrowserBridge::tabsChanged, [&](BrowserFamily changed) {
        for (const BrowserBridge::Profile *profile : f.bridge.profiles(changed))
            for (const BrowserWindow &window : profile->windows)
                for (const BrowserTab &tab : window.tabs)
                    if (tab.steered)
                        steeredVisits.insert(tab.visit);
    });
    const auto landings = [&] {
        return std::count_if(f.pages.requests.cbegin(), f.pages.requests.cend(),
                             [](const LocalPages::Request &r) { return r.path == QLatin1String("/landing"); });
    };
    const auto attempts = [&] {
        return f.engine->currentSession() ? f.engine->currentSession()->distractionAttempts : -1;
    };
    const QString landing = f.pages.allowed(QStringLiteral("landing"));
    const QString blank = QStringLiteral("about:blank");
    // A browser starting beside a full machine's other work takes its time to load the extension and its host.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.tabUrls(family) == QStringList{blank}; }, 180000))
        << f.tabUrls(family).join(u' ').toStdString() << "\n"
        << f.log.lines().join(u'\n').toStdString();

    DiveMode mode = DiveMode::quickDip();
    mode.tabLimit = 20;
    mode.blockedDomains = {QStringLiteral("127.0.0.1")};
    f.engine->startEditedDive(mode, QStringLiteral("Write the report"), {}, {}, mode.blockedDomains,
                              PomodoroConfig{25, 5, 15, 4, false});
    // The browser's own rules are in place before the first visit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.bridge.steeringAnswered(family); }, 30000));

    for (int visit = 1; visit <= kVisits; ++visit) {
        ASSERT_TRUE(navigate(blank)) << "visit " << visit;
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.tabUrls(family) == QStringList{blank}; }, 60000))
            << "visit " << visit << ": " << f.tabUrls(family).join(u' ').toStdString();
        ASSERT_TRUE(navigate(f.pages.blocked(QStringLiteral("visit?%1").arg(visit)))) << "visit " << visit;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return landings() >= visit && f.tabUrls(family) == QStringList{landing} && attempts() >= visit; },
            60000))
            << "visit " << visit << ": " << landings() << " landings, " << attempts() << " attempts, tab "
            << f.tabUrls(family).join(u' ').toStdString() << "\n"
            << f.log.lines().join(u'\n').toStdString();
    }
    // The extension tells of this page only after every word of the visits before it.
    const QString done = f.pages.allowed(QStringLiteral("done"));
    ASSERT_TRUE(navigate(done));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.tabUrls(family) == QStringList{done}; }, 60000))
        << f.tabUrls(family).join(u' ').toStdString();

    EXPECT_EQ(steeredVisits.size(), kVisits) << "visits the browser's rules steered, as the extension told them";
    EXPECT_EQ(attempts(), kVisits);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.statistics.patterns().distractionAttempts.value(QStringLiteral("127.0.0.1")) >= kVisits; },
        30000));
    EXPECT_EQ(f.statistics.patterns().distractionAttempts.value(QStringLiteral("127.0.0.1")), kVisits);
    EXPECT_EQ(f.pageServer.todayAttempts(), kVisits);
    // Not one blocked page was asked for.
    EXPECT_EQ(std::count_if(f.pages.requests.cbegin(), f.pages.requests.cend(),
                            [](const LocalPages::Request &r) { return r.path.startsWith(QLatin1String("/visit")); }),
              0);
    browsers.stopAll();
}

TEST(RealBrowsers, ChromiumCountsEachVisitTheBrowserStartsOnce) {
    if (!RealBrowsers::available())
        GTEST_SKIP() << "chromium and firefox-esr are not installed (scripts/install-deps.sh installs them)";
    countBrowserStartedVisits(BrowserFamily::chromium);
}

TEST(RealBrowsers, FirefoxCountsEachVisitTheBrowserStartsOnce) {
    if (!RealBrowsers::available())
        GTEST_SKIP() << "chromium and firefox-esr are not installed (scripts/install-deps.sh installs them)";
    countBrowserStartedVisits(BrowserFamily::firefox);
}

} // namespace
} // namespace halvane

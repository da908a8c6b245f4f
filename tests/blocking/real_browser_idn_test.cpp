#include "blocking/blocked_host_matcher.h"
#include "blocking/blocked_page_server.h"
#include "blocking/chromium_tab_controller.h"
#include "blocking/firefox_tab_controller.h"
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

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace halvane {
namespace {

using test::LocalPages;
using test::RealBrowsers;

// A dive engine over the real bridge, socket and host program, with real headless Chromium or Firefox ESR.
struct IdnDive {
    IdnDive() {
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

// A site typed in its own letters: the browser asks for its punycode host, whichever way a page writes the address.
// Every page the test serves asks it for its next address, handed out one at a time once the last visit is counted.
void blockASiteTypedInItsOwnLetters(BrowserFamily family) {
    IdnDive f;
    const QString typed = QString::fromUtf8("bücher.de");
    const QStringList visits{QStringLiteral("http://xn--bcher-kva.de/"),
                             QStringLiteral("http://shop.xn--bcher-kva.de/kasse"),
                             QString::fromUtf8("http://www.bücher.de/neu")};
    // The same letters in ASCII are another site.
    const QString unrelated = QStringLiteral("http://bucher.de/ok");
    const QStringList walk = visits + QStringList{unrelated};
    qsizetype released = 0;
    qsizetype handedOut = 0;
    // Only the page loaded last, the one the tab shows, is given an address: a page on its way out may still ask.
    int pagesServed = 0;
    f.pages.page = [&](const LocalPages::Request &r) -> QByteArray {
        if (r.path.startsWith(QLatin1String("/next?"))) {
            if (r.path.mid(6).toInt() != pagesServed || handedOut >= released)
                return {};
            return walk[handedOut++].toUtf8();
        }
        const QByteArray head = "<!doctype html><meta charset=utf-8><title>page</title><script>";
        if (r.path == QLatin1String("/start") || r.path.startsWith(QLatin1String("/landing")))
            return head + "setInterval(async () => { const next = await (await fetch('/next?" +
                   QByteArray::number(++pagesServed) + "')).text(); if (next) location.href = next; }, 100);</script>";
        return head + "</script>";
    };
    ASSERT_TRUE(f.server.listen());
    RealBrowsers browsers(f.paths());
    browsers.routeThrough(f.pages.port());
    const bool chromium = family == BrowserFamily::chromium;
    const QString start = f.pages.allowed(QStringLiteral("start"));
    // Headless Chromium holds back the navigation it starts with while an extension's request rules load.
    ASSERT_TRUE(chromium ? browsers.startChromium(QStringLiteral("about:blank")) && browsers.openChromiumTab(start)
                         : browsers.startFirefox({start}));
    const auto urls = [&] {
        QStringList all;
        for (const BrowserBridge::Profile *profile : f.bridge.profiles(family))
            for (const BrowserWindow &window : profile->windows)
                for (const BrowserTab &tab : window.tabs)
                    all << tab.url;
        return all;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return urls().contains(start); }, 180000))
        << urls().join(u' ').toStdString() << "\n"
        << f.log.lines().join(u'\n').toStdString();

    DiveMode mode = DiveMode::quickDip();
    mode.blockedDomains = {typed};
    f.engine->startEditedDive(mode, QStringLiteral("Write the report"), {}, {}, mode.blockedDomains,
                              PomodoroConfig{25, 5, 15, 4, false});
    // The browser's own rules are in place before the first visit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.bridge.steeringAnswered(family); }, 60000));

    const auto attempts = [&] {
        return f.engine->currentSession() ? f.engine->currentSession()->distractionAttempts : -1;
    };
    const auto requested = [&] {
        QStringList all;
        for (const LocalPages::Request &r : f.pages.requests)
            if (!r.path.startsWith(QLatin1String("/next")))
                all << r.host + r.path;
        return all.join(u' ').toStdString();
    };
    // A busy Chromium now and then drops a navigation a page starts before any of it is seen (no request, no
    // event): the address is offered again, a few times, to the page the tab shows.
    const auto offered = [&](const auto &arrived, const auto &dropped) {
        for (int offer = 0; offer < 4; ++offer) {
            if (QTest::qWaitFor([&] { return handedOut == released && arrived(); }, 15000))
                return true;
            if (handedOut == released && dropped())
                --handedOut;
        }
        return false;
    };
    for (qsizetype visit = 0; visit < visits.size(); ++visit) {
        released = visit + 1;
        const bool counted =
            offered([&] { return attempts() == released; }, [&] { return attempts() == released - 1; });
        ASSERT_TRUE(counted) << visits[visit].toStdString() << ": " << attempts() << " attempts, " << handedOut
                             << " handed out, " << pagesServed << " pages\n"
                             << requested() << "\n"
                             << f.log.lines().join(u'\n').toStdString();
    }
    released = walk.size();
    const auto unrelatedLoads = [&] {
        return std::count_if(f.pages.requests.cbegin(), f.pages.requests.cend(), [](const LocalPages::Request &r) {
            return r.host == QLatin1String("bucher.de") && r.path == QLatin1String("/ok");
        });
    };
    ASSERT_TRUE(offered([&] { return unrelatedLoads() == 1; }, [&] { return unrelatedLoads() == 0; }))
        << unrelatedLoads() << " loads of the unrelated site\n"
        << requested();
    // A count told late would show within a second.
    QTest::qWait(1000);
    EXPECT_EQ(attempts(), visits.size()) << "one count per visit";
    // Not one page of the blocked site was served.
    QStringList blockedRequests;
    for (const LocalPages::Request &r : f.pages.requests)
        if (r.host.endsWith(QLatin1String("xn--bcher-kva.de")) && r.path.startsWith(QLatin1Char('/')))
            blockedRequests << r.host + r.path;
    EXPECT_EQ(blockedRequests, QStringList{});
    // Shown as typed: the sites of the dive and the landing page's name.
    BrowserTabController &controller = chromium ? static_cast<BrowserTabController &>(f.engine->chromiumTabController())
                                                : static_cast<BrowserTabController &>(f.engine->firefoxTabController());
    QStringList sites = controller.blockedSites();
    sites.sort();
    EXPECT_EQ(sites, (QStringList{typed, QString::fromUtf8("shop.bücher.de")})) << sites.join(u' ').toStdString();
    EXPECT_EQ(f.pageServer.blockedDomain(), typed);
    EXPECT_FALSE(f.log.anyContains(QStringLiteral("the extension refused")));
    browsers.stopAll();
}

TEST(RealBrowsersIdn, ChromiumBlocksASiteTypedInItsOwnLettersAndCountsEachVisitOnce) {
    if (!RealBrowsers::available())
        GTEST_SKIP() << "chromium and firefox-esr are not installed (scripts/install-deps.sh installs them)";
    blockASiteTypedInItsOwnLetters(BrowserFamily::chromium);
}

TEST(RealBrowsersIdn, FirefoxBlocksASiteTypedInItsOwnLettersAndCountsEachVisitOnce) {
    if (!RealBrowsers::available())
        GTEST_SKIP() << "chromium and firefox-esr are not installed (scripts/install-deps.sh installs them)";
    blockASiteTypedInItsOwnLetters(BrowserFamily::firefox);
}

} // namespace
} // namespace halvane

/*
 * Drives the Chromium and Firefox tab controllers against in-memory browser tabs, a manual clock
 * and scheduler and a page server, and checks what the controllers send to the browser, what they
 * log and report, and what they write to the page server. The commands sent are steer, refresh,
 * close and navigate. Each test sets the fake's windows and flags, then activates a controller
 * with a tab limit and blocked domains. It then checks either that first pass or later polls,
 * which it runs by advancing the scheduler. Tab ids set by setWindows follow window and position:
 * the first window's tabs are 101, 102, … and the second's 201, 202, …, and the close and navigate
 * commands name those ids.
 */
#include "blocking/blocked_page_server.h"
#include "blocking/chromium_tab_controller.h"
#include "blocking/firefox_tab_controller.h"
#include "support/in_memory_browser_tabs.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <gmock/gmock.h>

namespace halvane {
namespace {

using test::InMemoryBrowserTabs;
using ::testing::ElementsAre;

// Given to every controller through deps(); redirected tabs are compared against this address.
const QString kLanding = QStringLiteral("https://landing.test/focus?from=halvane");

QString tabs(int n) {
    return QStringLiteral("https://docs.test/page%1").arg(n);
}

// One Chromium-family and one Firefox-family controller, each over its own fake browser, sharing
// the scheduler, the page server and the statistics sources.
class TabControllers : public ::testing::Test {
protected:
    // Each callback prefixes the host with its controller's name so a test can tell who reported
    // it.
    TabControllers() : scheduler(clock), server(scheduler) {
        chrome.onSiteBlocked = [this](const QString &host) { reported.append(QStringLiteral("chrome:") + host); };
        safari.onSiteBlocked = [this](const QString &host) { reported.append(QStringLiteral("safari:") + host); };
    }

    // Each source is a lambda over this fixture, so later changes to totals, today, drifting or
    // step show at the next read. todayAttempts lower-cases its argument while totalAttempts does
    // not, so a test can tell which key the controller passes.
    BrowserTabController::Dependencies deps() {
        PageStateSources sources;
        sources.totalAttempts = [this](const QString &key) { return totals.value(key, 0); };
        sources.todayAttempts = [this](const QString &target) { return today.value(target.toLower(), 0); };
        sources.isDrifting = [this]() { return drifting; };
        sources.currentStep = [this]() { return step; };
        return {scheduler, server, sources, kLanding};
    }

    // Members are built in this order: chrome and safari come last because their initializers call
    // deps(), which needs scheduler and server built.
    test::LogCapture log;
    test::ManualClock clock;
    test::ManualScheduler scheduler;
    BlockedPageServer server;
    InMemoryBrowserTabs chromium;
    InMemoryBrowserTabs firefox;
    // Attempt counts: totals keyed as passed, today keyed by the lower-cased target.
    QHash<QString, qint64> totals, today;
    bool drifting = false;
    std::optional<AnchorStep> step;
    // Hosts reported through onSiteBlocked, in order, as "chrome:host" or "safari:host".
    QStringList reported;
    ChromiumTabController chrome{chromium, deps()};
    FirefoxTabController safari{firefox, deps()};
};

TEST_F(TabControllers, OnePollClosesTheNewestExcessTabsThenRedirectsEveryBlockedTabOfEveryWindow) {
    chromium.running = true;
    QStringList front;
    for (int i = 1; i <= 13; ++i)
        front << tabs(i);
    // Indices 1, 4 and 8 are tabs 2, 5 and 9 (ids 102, 105, 109). Index 11 (id 112) is among the
    // three newest, so it is closed before the block scan and never navigated.
    front[1] = QStringLiteral("https://www.news.test/today");
    front[4] = QStringLiteral("https://live.news.test:8080/x?y=1");
    front[8] = QStringLiteral("https://video.test/watch");
    front[11] = QStringLiteral("https://video.test/closed-before-scan");
    const QStringList back{QStringLiteral("https://video.test/other-window"), tabs(99)};
    chromium.setWindows({front, back});

    // video.test is passed twice: the log counts three entries, but the steer list and
    // blockedDomains() hold it once.
    chrome.activate(10, {QStringLiteral("news.test"), QStringLiteral("video.test"), QStringLiteral("video.test")});

    EXPECT_THAT(
        log.lines(),
        ElementsAre(QStringLiteral("🌐 ChromiumController activated. Tab limit: 10, Blocking 3 domains"),
                    QStringLiteral("📑 Closing 3 excess tabs (limit: 10)"),
                    QStringLiteral("🚫 Blocking tab 2: news.test"), QStringLiteral("🚫 Blocking tab 5: live.news.test"),
                    QStringLiteral("🚫 Blocking tab 9: video.test"), QStringLiteral("🚫 Blocking tab 1: video.test")));
    // 13 front tabs over a limit of 10 close ids 111 to 113 first. Then the blocked tabs of both
    // windows are navigated, the back one being id 201.
    EXPECT_THAT(chromium.commands, ElementsAre("steer news.test,video.test " + kLanding, "refresh", "close 111,112,113",
                                               "navigate 102", "navigate 105", "navigate 109", "navigate 201"));
    // The count read before closing, not the 10 that are left.
    EXPECT_EQ(chrome.currentTabCount(), 13);
    const QList<QStringList> after = chromium.urls();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].size(), 10);
    EXPECT_EQ(after[0][1], kLanding);
    EXPECT_EQ(after[0][4], kLanding);
    EXPECT_EQ(after[0][8], kLanding);
    EXPECT_EQ(after[1], (QStringList{kLanding, tabs(99)})) << "other windows are steered, never counted or closed";
    EXPECT_EQ(chrome.blockedSites(), (QStringList{QStringLiteral("news.test"), QStringLiteral("live.news.test"),
                                                  QStringLiteral("video.test")}));
    EXPECT_EQ(chrome.blockedDomains().size(), 2);
}

TEST_F(TabControllers, EveryVisitIsReportedAndWritesThePageStateWhileASiteIsListedOnce) {
    ASSERT_TRUE((server.start(), server.isRunning()));
    chromium.running = true;
    chromium.setWindows({{QStringLiteral("https://www.News.test/a")}});
    chrome.setCurrentAnchor(QStringLiteral("Write the report"));
    totals.insert(QStringLiteral("news.test"), 6);
    today.insert(QStringLiteral("news.test"), 2);
    drifting = true;
    step = AnchorStep{QStringLiteral("Open the draft"), 5, 2, QStringLiteral("You can do it")};
    chrome.activate(10, {QStringLiteral("News.test")});

    EXPECT_THAT(reported, ElementsAre("chrome:News.test"));
    EXPECT_EQ(server.currentAnchor(), QStringLiteral("Write the report"));
    EXPECT_EQ(server.blockedDomain(), QStringLiteral("News.test"));
    EXPECT_EQ(server.attemptCount(), 6) << "statistics are read under the lower-cased host";
    EXPECT_EQ(server.todayAttempts(), 3) << "today's count plus the attempt being made";
    EXPECT_TRUE(server.isDrifting());
    EXPECT_EQ(server.currentStep(), step);

    // The user goes back to the same site: a new visit, sent away, printed and reported again, but not listed
    // again; the page shows the state of now.
    chromium.setUrl(101, QStringLiteral("https://News.test/b"), false);
    // The next write reads today's count afresh: 3 plus the attempt gives the 4 checked below.
    today.insert(QStringLiteral("news.test"), 3);
    drifting = false;
    step.reset();
    log.clear();
    scheduler.advance(BrowserTabController::kPollSeconds);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("🚫 Blocking tab 1: News.test")));
    EXPECT_EQ(chromium.urls(), QList<QStringList>{{kLanding}});
    EXPECT_THAT(reported, ElementsAre("chrome:News.test", "chrome:News.test"));
    EXPECT_EQ(chrome.blockedSites(), QStringList{QStringLiteral("News.test")});
    EXPECT_EQ(server.todayAttempts(), 4);
    EXPECT_FALSE(server.isDrifting());
    EXPECT_EQ(server.currentStep(), std::nullopt);

    // A tab already on the landing page is left alone by later polls.
    scheduler.advance(BrowserTabController::kPollSeconds);
    EXPECT_EQ(reported.size(), 2);

    log.clear();
    // The second call adds no log line.
    chrome.deactivate();
    chrome.deactivate();
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("✅ ChromiumController deactivated. Blocked 1 site visits.")));
    const qsizetype sent = chromium.commands.size();
    // Time enough for several polls, were one still scheduled.
    scheduler.advance(30);
    EXPECT_EQ(chromium.commands.size(), sent) << "no poll after deactivation";
    EXPECT_EQ(chrome.blockedSites(), QStringList{QStringLiteral("News.test")}) << "kept until the next activation";

    // The next dive reports it anew.
    chromium.setUrl(101, QStringLiteral("https://News.test/c"), false);
    // Activation forgets which sites were reported, so the same host is reported a third time.
    chrome.activate(10, {QStringLiteral("News.test")});
    EXPECT_THAT(reported, ElementsAre("chrome:News.test", "chrome:News.test", "chrome:News.test"));
}

TEST_F(TabControllers, ASiteTypedInItsOwnLettersIsSteeredByItsPunycodeHostAndToldAsTyped) {
    ASSERT_TRUE((server.start(), server.isRunning()));
    chromium.running = true;
    chromium.setWindows({{QStringLiteral("https://shop.xn--bcher-kva.de/kasse"), tabs(1)}});
    // Entries that block nothing are no part of the count.
    chrome.activate(10, {QString::fromUtf8("bücher.de"), QStringLiteral("com"), QStringLiteral("*.co.uk"),
                         QStringLiteral("reddit.com")});
    // bücher.de reaches the browser as its punycode host. The bare suffix com and the wildcard
    // *.co.uk are dropped, which leaves the 2 domains in the log.
    EXPECT_EQ(chromium.commands.first(), "steer xn--bcher-kva.de,reddit.com " + kLanding);
    EXPECT_TRUE(
        log.lines().contains(QStringLiteral("🌐 ChromiumController activated. Tab limit: 10, Blocking 2 domains")))
        << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(chromium.urls(), (QList<QStringList>{{kLanding, tabs(1)}}));
    // The shop. subdomain is kept, and the host is told back in Unicode.
    EXPECT_THAT(reported, ElementsAre(QString::fromUtf8("chrome:shop.bücher.de")));
    EXPECT_EQ(server.blockedDomain(), QString::fromUtf8("shop.bücher.de"));
    // A visit to the bare domain, seen at the next poll, becomes a second listed site.
    chromium.setUrl(102, QStringLiteral("http://xn--bcher-kva.de/"), false);
    scheduler.advance(BrowserTabController::kPollSeconds);
    EXPECT_EQ(server.blockedDomain(), QString::fromUtf8("bücher.de"));
    EXPECT_EQ(chrome.blockedSites(),
              (QStringList{QString::fromUtf8("shop.bücher.de"), QString::fromUtf8("bücher.de")}));
}

TEST_F(TabControllers, AStoppedPageServerIsLeftAloneButTheTabIsStillRedirected) {
    firefox.running = true;
    firefox.setWindows({{QStringLiteral("https://video.test/")}});
    // A limit of 100 keeps tab closing out of this test.
    safari.activate(100, {QStringLiteral("video.test")});
    // The server was never started, so its state stays the default while the redirect and report
    // still happen.
    EXPECT_EQ(server.state(), BlockedPageState{});
    EXPECT_EQ(firefox.urls(), QList<QStringList>{{kLanding}});
    EXPECT_THAT(reported, ElementsAre("safari:video.test"));
}

TEST_F(TabControllers, WithoutWindowsOrWhileTheBrowserIsClosedNothingHappens) {
    chromium.running = true;
    chromium.setWindows({{tabs(1), tabs(2), tabs(3)}});
    // A limit of 0 closes all three front tabs in the activation pass.
    chrome.activate(0, {QStringLiteral("news.test")});
    EXPECT_TRUE(chromium.urls().isEmpty()) << "a limit of 0 is not special: the front window's tabs all close";
    // Read before the tabs were closed; the next poll's refresh brings it to 0.
    EXPECT_EQ(chrome.currentTabCount(), 3);

    scheduler.advance(BrowserTabController::kPollSeconds);
    EXPECT_EQ(chrome.currentTabCount(), 0);
    EXPECT_THAT(chromium.commands,
                ElementsAre("steer news.test " + kLanding, "refresh", "close 101,102,103", "refresh"));

    // While running is false a poll sends nothing, not even refresh, and the count keeps its last
    // value.
    chromium.running = false;
    chromium.commands.clear();
    scheduler.advance(10 * BrowserTabController::kPollSeconds);
    EXPECT_TRUE(chromium.commands.isEmpty()) << "nothing is asked of a browser that is not running";
    EXPECT_EQ(chrome.currentTabCount(), 0);
}

TEST_F(TabControllers, ActivatingTwiceKeepsTheFirstSettings) {
    chrome.activate(5, {QStringLiteral("a.test")});
    // The controller is already active, so neither the limit 7 nor the new domains take hold, and
    // nothing is logged.
    chrome.activate(7, {QStringLiteral("b.test"), QStringLiteral("c.test")});
    safari.activate(100, {QStringLiteral("a.test")});
    safari.activate(100, {QStringLiteral("b.test")});
    EXPECT_EQ(chrome.tabLimit(), 5);
    EXPECT_EQ(chrome.blockedDomains(), QSet<QString>{QStringLiteral("a.test")});
    EXPECT_EQ(safari.blockedDomains(), QSet<QString>{QStringLiteral("a.test")});
    EXPECT_THAT(log.lines(),
                ElementsAre(QStringLiteral("🌐 ChromiumController activated. Tab limit: 5, Blocking 1 domains"),
                            QStringLiteral("🌐 FirefoxController activated. Blocking 1 domains")));
    // One pending poll per active controller; deactivating safari takes its poll away.
    EXPECT_EQ(scheduler.pendingCount(), 2);
    safari.deactivate();
    EXPECT_EQ(log.lines().size(), 2) << "the Firefox-family controller's deactivation prints nothing";
    EXPECT_EQ(scheduler.pendingCount(), 1);
}

TEST_F(TabControllers, EveryFirefoxTabIsSeenWhateverItsAddressHoldsAndTwinsGoInOnePoll) {
    firefox.running = true;
    // Quotes and a backslash in the query must not stop the host from being read.
    const QString odd = QStringLiteral(R"(https://video.test/search?q="cats"\dogs)");
    const QString twin = QStringLiteral("https://www.video.test/same");
    // The twin address sits at ids 201 and 203. Both are navigated, logged and reported in the
    // same pass, but the site is listed once.
    firefox.setWindows({{tabs(1), odd}, {twin, tabs(2), twin}});
    safari.activate(100, {QStringLiteral("video.test")});

    EXPECT_THAT(firefox.commands,
                ElementsAre("steer video.test " + kLanding, "refresh", "navigate 102", "navigate 201", "navigate 203"));
    EXPECT_EQ(firefox.urls(), (QList<QStringList>{{tabs(1), kLanding}, {kLanding, tabs(2), kLanding}}));
    EXPECT_EQ(log.lines().mid(1), (QStringList{QStringLiteral("🚫 Blocking Firefox tab: video.test"),
                                               QStringLiteral("🚫 Blocking Firefox tab: video.test"),
                                               QStringLiteral("🚫 Blocking Firefox tab: video.test")}));
    EXPECT_THAT(reported, ElementsAre("safari:video.test", "safari:video.test", "safari:video.test"));
    EXPECT_EQ(safari.blockedSites(), QStringList{QStringLiteral("video.test")});
}

TEST_F(TabControllers, TabsNotYetKnownAreNeitherCountedNorTouched) {
    // The browser runs, but none of its profiles has told its tabs.
    chromium.running = firefox.running = true;
    chromium.known = firefox.known = false;
    chromium.setWindows({{QStringLiteral("https://video.test/"), tabs(2)}});
    firefox.setWindows({{QStringLiteral("https://video.test/")}});
    chrome.activate(1, {QStringLiteral("video.test")});
    safari.activate(100, {QStringLiteral("video.test")});
    scheduler.advance(60);
    // Only the two activation lines: nothing was blocked or closed.
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(reported.isEmpty());
    // Every poll still asks for the whole state: a reply that got lost is asked for again.
    EXPECT_EQ(chromium.commands.count(QStringLiteral("refresh")), 21);
    EXPECT_EQ(firefox.commands.count(QStringLiteral("refresh")), 21);
    EXPECT_EQ(chrome.currentTabCount(), 0) << "unknown is not a count";
    EXPECT_EQ(chromium.commands.filter(QStringLiteral("navigate")), QStringList{});
    EXPECT_EQ(chromium.commands.filter(QStringLiteral("close")), QStringList{});

    // Once the tabs are known, the next poll counts both and reports the blocked one.
    chromium.known = true;
    scheduler.advance(BrowserTabController::kPollSeconds);
    EXPECT_EQ(chrome.currentTabCount(), 2);
    EXPECT_THAT(reported, ElementsAre("chrome:video.test"));
}

TEST_F(TabControllers, AChangeTheBrowserTellsIsCheckedAtOnceWithoutAPull) {
    chromium.running = true;
    chromium.setWindows({{tabs(1), tabs(2)}});
    chrome.activate(5, {QStringLiteral("video.test")});
    chromium.commands.clear();

    // Without a third argument the controller is told, and it checks the tab at once, sending
    // navigate with no refresh first.
    chromium.setUrl(102, QStringLiteral("https://video.test/now"));
    EXPECT_THAT(chromium.commands, ElementsAre("navigate 102"));
    EXPECT_THAT(reported, ElementsAre("chrome:video.test"));

    // After the dive its domains are still held, yet a change acts on nothing.
    chrome.deactivate();
    chromium.commands.clear();
    // The domains outlive the dive, yet this told change gets no command and the tab keeps its
    // address.
    chromium.setUrl(101, QStringLiteral("https://video.test/later"));
    EXPECT_FALSE(chrome.blockedDomains().isEmpty());
    EXPECT_TRUE(chromium.commands.isEmpty());
    EXPECT_EQ(chromium.urls(), (QList<QStringList>{{QStringLiteral("https://video.test/later"), kLanding}}));
}

TEST_F(TabControllers, AVisitIsCountedAndSteeredOnceHoweverOftenTheBrowserReportsIt) {
    chromium.running = true;
    chromium.setWindows({{tabs(1), tabs(2)}});
    chrome.activate(10, {QStringLiteral("video.test")});
    chromium.commands.clear();

    // The start of the visit, then the browser's late report of the same address at commit, after our reply.
    chromium.visit(102, QStringLiteral("https://video.test/a"), 7);
    chromium.visit(102, QStringLiteral("https://video.test/a"), 7);
    scheduler.advance(BrowserTabController::kPollSeconds);
    EXPECT_THAT(reported, ElementsAre("chrome:video.test"));
    // One navigate for the visit, then the poll's refresh.
    EXPECT_THAT(chromium.commands, ElementsAre("navigate 102", "refresh"));

    // Still shown two polls later (our steer was lost): sent again, counted nothing.
    chromium.visit(102, QStringLiteral("https://video.test/a"), 7);
    scheduler.advance(BrowserTabController::kPollSeconds);
    EXPECT_EQ(chromium.commands.count(QStringLiteral("navigate 102")), 2);
    EXPECT_EQ(reported.size(), 1);

    // Visits the browser steers itself are counted, one each, and left to it; a server redirect within the visit
    // is the same visit.
    chromium.commands.clear();
    // Reports go from one to three, for visits 8 and 9. The redirect to cdn.video.test shares
    // visit 8, so it adds no report and no log line.
    chromium.visit(101, QStringLiteral("https://video.test/b"), 8, true);
    chromium.visit(101, QStringLiteral("https://cdn.video.test/c"), 8, true);
    chromium.visit(101, QStringLiteral("https://video.test/d"), 9, true);
    EXPECT_THAT(reported, ElementsAre("chrome:video.test", "chrome:video.test", "chrome:video.test"));
    EXPECT_EQ(chromium.commands.filter(QStringLiteral("navigate")), QStringList{});
    EXPECT_EQ(log.lines().count(QStringLiteral("🚫 Blocking tab 1: video.test")), 2);

    // The end of the dive ends the browsers' own rules.
    chromium.commands.clear();
    chrome.deactivate();
    // An empty domain list and an empty landing address, hence the two spaces.
    EXPECT_THAT(chromium.commands, ElementsAre("steer  "));
}

TEST_F(TabControllers, AVisitCountedInTheLastDiveAndStillShownWhenTheNextStartsIsCountedAgain) {
    chromium.running = true;
    chromium.setWindows({{tabs(1), tabs(2)}});
    chrome.activate(10, {QStringLiteral("video.test")});
    // Visit 7 is counted in the first dive.
    chromium.visit(102, QStringLiteral("https://video.test/a"), 7);
    EXPECT_THAT(reported, ElementsAre("chrome:video.test"));
    chrome.deactivate();
    // Many polls' worth of time, then the browser still shows that visit (our steer was lost with the dive's end).
    scheduler.advance(20 * BrowserTabController::kPollSeconds);
    chromium.visit(102, QStringLiteral("https://video.test/a"), 7);
    chromium.commands.clear();

    // Activation forgets the visit numbers already seen, so visit 7 is reported and navigated
    // again.
    chrome.activate(10, {QStringLiteral("video.test")});
    EXPECT_THAT(reported, ElementsAre("chrome:video.test", "chrome:video.test"));
    EXPECT_EQ(chromium.commands.filter(QStringLiteral("navigate")), QStringList{QStringLiteral("navigate 102")});
    EXPECT_EQ(chrome.blockedSites(), QStringList{QStringLiteral("video.test")});
}

TEST_F(TabControllers, AFrontWindowAtExactlyTheLimitClosesNothingAndLogsNothing) {
    chromium.running = firefox.running = true;
    // The windows behind hold more, which never counts.
    chromium.setWindows({{tabs(1), tabs(2), tabs(3)}, {tabs(4), tabs(5), tabs(6), tabs(7)}});
    firefox.setWindows({{tabs(1), tabs(2), tabs(3)}, {tabs(4), tabs(5), tabs(6), tabs(7)}});
    // An empty domain list still activates, and only the tab limit acts.
    chrome.activate(3, {});
    safari.activate(3, {});
    scheduler.advance(BrowserTabController::kPollSeconds);
    EXPECT_THAT(log.lines(),
                ElementsAre(QStringLiteral("🌐 ChromiumController activated. Tab limit: 3, Blocking 0 domains"),
                            QStringLiteral("🌐 FirefoxController activated. Blocking 0 domains")));
    EXPECT_EQ(chromium.commands.filter(QStringLiteral("close")), QStringList{});
    EXPECT_EQ(firefox.commands.filter(QStringLiteral("close")), QStringList{});
    // Three front tabs at a limit of 3 close nothing and log no closing line; the back window's
    // four tabs never count.
    EXPECT_EQ(chrome.currentTabCount(), 3);
    EXPECT_EQ(chromium.urls().first().size(), 3);
}

TEST_F(TabControllers, FirefoxHoldsTheLimitInItsFrontWindowClosingTheTabsOpenedLastInOpeningOrder) {
    firefox.running = true;
    // A link opened beside the first tab: position 2 holds the newest tab (id 105).
    firefox.setWindows({{tabs(1), tabs(2), tabs(3), tabs(4), tabs(5)}, {tabs(6), tabs(7), tabs(8)}});
    QList<BrowserTabs::Window> windows = firefox.windows();
    // After the swap, position 1 (tabs(2)) carries id 105 and position 4 (tabs(5)) id 102. The
    // ids, not the positions, give the opening order.
    std::swap(windows[0].tabs[1].id, windows[0].tabs[4].id);
    firefox.replaceWindows(windows);
    safari.activate(3, {});
    // Five front tabs over a limit of 3 close the two highest ids: 104 at position 3 and 105 at
    // position 1. That leaves tabs(1), tabs(3) and tabs(5); steer carries an empty domain list.
    EXPECT_THAT(firefox.commands, ElementsAre("steer  " + kLanding, "refresh", "close 104,105"));
    EXPECT_EQ(firefox.urls(), (QList<QStringList>{{tabs(1), tabs(3), tabs(5)}, {tabs(6), tabs(7), tabs(8)}}));
    EXPECT_EQ(safari.currentTabCount(), 5);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("🌐 FirefoxController activated. Blocking 0 domains"),
                                         QStringLiteral("📑 Closing 2 excess tabs (limit: 3)")));
}

TEST_F(TabControllers, WithNoLandingPageConfiguredTabsGoToThePageServersOwnPage) {
    ASSERT_TRUE((server.start(), server.isRunning()));
    BrowserTabController::Dependencies own = deps();
    own.landingPageURL.clear();
    InMemoryBrowserTabs tabsOfOwn;
    tabsOfOwn.running = true;
    tabsOfOwn.setWindows({{QStringLiteral("https://video.test/")}});
    ChromiumTabController controller{tabsOfOwn, own};
    controller.activate(10, {QStringLiteral("video.test"), QStringLiteral("127.0.0.1")});
    const QString page = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    EXPECT_EQ(controller.landingPageURL(), page);
    EXPECT_EQ(tabsOfOwn.urls(), QList<QStringList>{{page}});
    EXPECT_EQ(tabsOfOwn.commands.first(), "steer video.test,127.0.0.1 " + page);
    // The landing page is never blocked, even where its host is.
    tabsOfOwn.setUrl(101, page + QStringLiteral("?again"));
    // Still only the navigate from activation.
    EXPECT_EQ(tabsOfOwn.commands.filter(QStringLiteral("navigate")).size(), 1);

    // A configured page still wins.
    EXPECT_EQ(chrome.landingPageURL(), QString());
    chrome.activate(10, {});
    EXPECT_EQ(chrome.landingPageURL(), kLanding);
}

} // namespace
} // namespace halvane

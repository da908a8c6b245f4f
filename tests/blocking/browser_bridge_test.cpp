/*
 * Tests ChromiumTabController and FirefoxTabController (held as chrome and safari) over the real
 * BrowserBridge, with FakeBrowserExtension objects as connected browser profiles. A profile says
 * hello with its caller identity, the bridge sends it a state command, and answer() replies to
 * whatever commands are pending, so nothing the app sends takes effect until answer runs. On
 * activate, a controller pulls fresh state, pushes steer rules, closes the newest tabs of the
 * front window beyond the limit and navigates blocked tabs to the landing URL by tab id.
 * ManualScheduler drives the polls, LogCapture holds the log lines, and each controller's
 * onSiteBlocked adds to reported.
 */
#include "blocking/blocked_page_server.h"
#include "blocking/chromium_tab_controller.h"
#include "blocking/firefox_tab_controller.h"
#include "platform/linux/bridge_browser_tabs.h"
#include "support/fake_browser_extension.h"
#include "support/in_memory_workspace.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <gmock/gmock.h>

namespace halvane {
namespace {

using test::FakeBrowserExtension;
using ::testing::ElementsAre;

// Every blocked tab is navigated here. Its host is blocked by no test, so when the browser reports
// it back, no second redirect starts.
const QString kLanding = QStringLiteral("https://landing.test/focus?from=halvane");
const QString kNews = QStringLiteral("https://news.test/today");
const QString kVideo = QStringLiteral("https://www.video.test/watch");

QString page(int n) {
    return QStringLiteral("https://docs.test/page%1").arg(n);
}

// Tests compare command strings literally, so key order and spacing here must match the bridge's
// output exactly.
QString navigateCommand(qint64 tabId) {
    return QStringLiteral(R"({"cmd":"navigate","tabId":%1,"url":"%2"})").arg(tabId).arg(kLanding);
}

// The controllers over the real bridge, with fake browser profiles as the bridge's connections.
class BridgeSteering : public ::testing::Test {
protected:
    // Members are built in declaration order: clock, then scheduler, then server, so each is ready
    // before the next takes it.
    BridgeSteering() : scheduler(clock), server(scheduler) {
        // The prefix tells which controller reported a site, so one list can check both.
        chrome.onSiteBlocked = [this](const QString &host) { reported << QStringLiteral("chrome:") + host; };
        safari.onSiteBlocked = [this](const QString &host) { reported << QStringLiteral("safari:") + host; };
    }

    // Called from the initializers of chrome and safari, which are declared after scheduler and
    // server, so both already exist when it runs.
    BrowserTabController::Dependencies deps() { return {scheduler, server, {}, kLanding}; }

    // A profile that connected and told its whole state.
    FakeBrowserExtension *connect(const QStringList &caller, QList<FakeBrowserExtension::Window> windows) {
        auto *profile = new FakeBrowserExtension;
        profile->windows = std::move(windows);
        // A profile with no windows reports front window -1.
        profile->front = profile->windows.isEmpty() ? -1 : profile->windows.first().id;
        bridge.addLink(profile);
        // hello makes the bridge send a state command; answer then replies to it, so the returned
        // profile's tabs are already known to the app.
        profile->hello(caller);
        profile->answer();
        return profile;
    }

    test::LogCapture log;
    test::ManualClock clock;
    test::ManualScheduler scheduler;
    BlockedPageServer server;
    test::InMemoryWorkspace workspace;
    BrowserBridge bridge;
    BridgeBrowserTabs chromiumTabs{bridge, workspace, BrowserFamily::chromium};
    BridgeBrowserTabs firefoxTabs{bridge, workspace, BrowserFamily::firefox};
    QStringList reported;
    // The controllers come last, after the tab sources and reported that they use.
    ChromiumTabController chrome{chromiumTabs, deps()};
    FirefoxTabController safari{firefoxTabs, deps()};
};

TEST_F(BridgeSteering, TheFrontWindowIsHeldToTheLimitAndBlockedTabsOfEveryWindowAreSentAwayByTheirIds) {
    FakeBrowserExtension *browser =
        connect(FakeBrowserExtension::chromiumCaller(),
                {{1, {{11, page(1)}, {12, kNews}, {13, page(3)}, {14, kVideo}, {15, page(5)}}}, {2, {{21, kNews}}}});
    browser->commands.clear();
    // Window 1 has 5 tabs against a limit of 3, so its two newest (14 and 15) are closed. Tab 14
    // is a video tab but is closed, not redirected. Tab 12 in window 1 and tab 21 in window 2 are
    // navigated away.
    chrome.activate(3, {QStringLiteral("news.test"), QStringLiteral("video.test")});

    EXPECT_THAT(log.lines(),
                ElementsAre(QStringLiteral("🌐 Browser connected (Chromium)"),
                            QStringLiteral("🌐 ChromiumController activated. Tab limit: 3, Blocking 2 domains"),
                            QStringLiteral("📑 Closing 2 excess tabs (limit: 3)"),
                            QStringLiteral("🚫 Blocking tab 2: news.test"),
                            QStringLiteral("🚫 Blocking tab 1: news.test")));
    EXPECT_THAT(browser->commands,
                ElementsAre(QStringLiteral(R"({"cmd":"state"})"), QStringLiteral(R"({"cmd":"close","tabIds":[14,15]})"),
                            navigateCommand(12), navigateCommand(21)));
    EXPECT_THAT(
        browser->steering,
        ElementsAre(
            QStringLiteral(R"({"cmd":"steer","domains":["news.test","video.test"],"landing":"%1"})").arg(kLanding)));
    // The count still shows the last reported state of the front window (5 tabs) because the close
    // has not been answered yet.
    EXPECT_EQ(chrome.currentTabCount(), 5);
    browser->answer();
    EXPECT_EQ(browser->urls(), (QList<QStringList>{{page(1), kLanding, page(3)}, {kLanding}}))
        << "the newest tabs of the front window closed, in opening order; other windows steered, never limited";
    EXPECT_THAT(reported, ElementsAre("chrome:news.test", "chrome:news.test"));
}

TEST_F(BridgeSteering, AURLEventIsCheckedAtOnceWithoutWaitingForThePoll) {
    FakeBrowserExtension *firefox = connect(FakeBrowserExtension::firefoxCaller(), {{1, {{5, page(1)}}}});
    safari.activate(100, {QStringLiteral("video.test")});
    firefox->answer();
    firefox->commands.clear();

    firefox->userNavigates(5, kVideo);
    // The URL event alone triggers the navigate; no state command is sent first.
    EXPECT_THAT(firefox->commands, ElementsAre(navigateCommand(5)))
        << "sent before any poll tick, without pulling the whole state";
    firefox->answer();
    EXPECT_EQ(firefox->urls(), QList<QStringList>{{kLanding}});
    EXPECT_THAT(reported, ElementsAre("safari:video.test"));

    // The landing page the browser reports back starts no second redirect.
    firefox->commands.clear();
    firefox->userNavigates(5, kLanding);
    EXPECT_EQ(firefox->commands.filter(QStringLiteral("navigate")), QStringList{});
}

TEST_F(BridgeSteering, OneVisitIsCountedAndSentAwayOnceEvenWhenTheBrowserReportsItAfterOurReply) {
    FakeBrowserExtension *firefox = connect(FakeBrowserExtension::firefoxCaller(), {{1, {{5, page(1)}}}});
    safari.activate(100, {QStringLiteral("video.test")});
    firefox->answer();
    firefox->commands.clear();

    // The last argument identifies the visit. A repeat report of visit 41 after the app's navigate
    // is answered is neither counted nor redirected again.
    firefox->userNavigates(5, kVideo, true, 41);
    firefox->answer(); // our navigate's reply: the app listens to the tab again
    // The browser's late report of the same visit, at commit.
    firefox->userNavigates(5, kVideo, true, 41);
    firefox->answer();
    EXPECT_THAT(reported, ElementsAre("safari:video.test"));
    EXPECT_THAT(firefox->commands, ElementsAre(navigateCommand(5)));

    // Visits the browser's own rules steer (one of them through a server redirect) are counted once each and
    // never sent away again.
    firefox->browserSteers(5, kNews, 42, kLanding);
    firefox->browserSteers(5, kVideo, 43, kLanding);
    firefox->browserSteers(5, QStringLiteral("https://cdn.video.test/x"), 43, kLanding);
    EXPECT_THAT(reported, ElementsAre("safari:video.test", "safari:video.test"));
    EXPECT_THAT(firefox->commands, ElementsAre(navigateCommand(5)));
    // 20 visits, 20 counts.
    for (int visit = 100; visit < 120; ++visit) {
        firefox->browserSteers(5, kVideo, visit, kLanding);
        firefox->userNavigates(5, kVideo, true, visit);
    }
    EXPECT_EQ(reported.size(), 22);
}

TEST_F(BridgeSteering, ATabClosedBetweenListingAndRedirectLeavesTheTabsThatMovedUpAlone) {
    FakeBrowserExtension *browser =
        connect(FakeBrowserExtension::chromiumCaller(), {{1, {{1, page(1)}, {2, kNews}, {3, page(3)}}}});
    // The user closes the first tab; the app has not heard of it when it sends tab 2 away.
    browser->userCloses(1);
    chrome.activate(10, {QStringLiteral("news.test")});
    browser->answer();
    EXPECT_EQ(browser->urls(), (QList<QStringList>{{kLanding, page(3)}})) << "the tab itself, found by id";

    // Now the blocked tab itself goes before the command arrives: nothing else is touched, nothing is logged.
    browser->userNavigates(3, kNews, false);
    scheduler.advance(BrowserTabController::kPollSeconds);
    browser->answer(); // the poll's fresh state: tab 3 is blocked
    browser->userCloses(3);
    log.clear();
    // The navigate reaches a closed tab, which changes no other tab and logs nothing.
    browser->answer();
    EXPECT_EQ(browser->urls(), QList<QStringList>{{kLanding}});
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST_F(BridgeSteering, TwoProfilesTheChromiumFrontIsTheOneFocusedLastAndEveryFirefoxTabIsSeen) {
    FakeBrowserExtension *work = connect(FakeBrowserExtension::chromiumCaller(), {{1, {{1, kNews}, {2, page(2)}}}});
    FakeBrowserExtension *home = connect(FakeBrowserExtension::chromiumCaller(), {{7, {{70, page(1)}, {71, kNews}}}});
    // The last profile to report focus holds the front window, so the limit of 1 acts on work's
    // window and not on home's.
    work->tellFocus(1);
    chrome.activate(1, {QStringLiteral("news.test")});
    // mid(1) skips the state command sent when the profile connected.
    EXPECT_THAT(work->commands.mid(1),
                ElementsAre(QStringLiteral(R"({"cmd":"state"})"), QStringLiteral(R"({"cmd":"close","tabIds":[2]})"),
                            navigateCommand(1)));
    EXPECT_THAT(home->commands.mid(1), ElementsAre(QStringLiteral(R"({"cmd":"state"})"), navigateCommand(71)))
        << "the other profile is steered, but its window is not the front window";
    EXPECT_EQ(home->steering.size(), 1);

    FakeBrowserExtension *ffA = connect(FakeBrowserExtension::firefoxCaller(), {{1, {{1, kVideo}}}});
    // Both Firefox profiles use window id 1 and tab id 1, yet each profile's tabs are handled on
    // their own.
    FakeBrowserExtension *ffB = connect(FakeBrowserExtension::firefoxCaller(), {{1, {{1, page(1)}, {2, kVideo}}}});
    safari.activate(100, {QStringLiteral("video.test")});
    ffA->answer();
    ffB->answer();
    EXPECT_EQ(ffA->urls(), QList<QStringList>{{kLanding}});
    EXPECT_EQ(ffB->urls(), (QList<QStringList>{{page(1), kLanding}}));
    EXPECT_EQ(bridge.connectionCount(), 4);
}

TEST_F(BridgeSteering, NoBrowserConnectedIsUnknownStateLoggedOnceThenAConnectPullsEverything) {
    chrome.activate(2, {QStringLiteral("news.test")});
    scheduler.advance(3 * BrowserTabController::kPollSeconds);
    // With no browser running, only the activation line is logged over three polls.
    EXPECT_EQ(log.lines().size(), 1) << "no browser runs: no script, no line";

    RunningApp chromium;
    chromium.pid = 40;
    chromium.executablePath = QStringLiteral("/usr/lib/chromium/chromium");
    // Once a Chromium process appears, the missing-connection line is logged once across three
    // polls, not once per poll.
    workspace.add(chromium);
    scheduler.advance(3 * BrowserTabController::kPollSeconds);
    EXPECT_THAT(log.lines().mid(1), ElementsAre(QStringLiteral("🌐 No browser connected (Chromium): its tabs are "
                                                               "unknown until the Halvane extension connects")));
    // With no connection the count is 0, which means unknown here and not zero tabs.
    EXPECT_EQ(chrome.currentTabCount(), 0) << "unknown is not zero";

    // The extension connects: its whole state is pulled and checked at once, tabs opened earlier included.
    FakeBrowserExtension *browser = new FakeBrowserExtension;
    browser->windows = {{1, {{1, page(1)}, {2, page(2)}, {3, kNews}}}};
    browser->front = 1;
    bridge.addLink(browser);
    browser->hello(FakeBrowserExtension::chromiumCaller());
    EXPECT_THAT(browser->commands, ElementsAre(QStringLiteral(R"({"cmd":"state"})")));
    EXPECT_THAT(browser->steering,
                ElementsAre(QStringLiteral(R"({"cmd":"steer","domains":["news.test"],"landing":"%1"})").arg(kLanding)))
        << "a profile that connects during the dive gets the browser's own rules at once";
    // The first answer delivers the state (3 tabs). The second answers the resulting close of tab
    // 3, the newest tab and also the news tab, so the close is used instead of a navigate.
    browser->answer();
    EXPECT_EQ(chrome.currentTabCount(), 3);
    browser->answer();
    EXPECT_EQ(browser->urls(), (QList<QStringList>{{page(1), page(2)}}));

    // Gone again: one more line, then the same silence.
    log.clear();
    // A disconnect logs its own line, then the missing-connection line once more.
    browser->disconnectFromApp();
    scheduler.advance(3 * BrowserTabController::kPollSeconds);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("🌐 Browser disconnected (Chromium)"),
                                         QStringLiteral("🌐 No browser connected (Chromium): its tabs are unknown "
                                                        "until the Halvane extension connects")));
}

TEST_F(BridgeSteering, WithTwoChromiumWindowsTheLimitActsOnTheWindowTheBrowserReportsAsFront) {
    auto *browser = new FakeBrowserExtension;
    browser->windows = {{1, {{11, page(1)}, {12, page(2)}, {13, page(3)}}},
                        {2, {{21, page(4)}, {22, page(5)}, {23, page(6)}, {24, page(7)}}}};
    browser->front = 2;
    bridge.addLink(browser);
    browser->hello(FakeBrowserExtension::chromiumCaller());
    browser->answer();
    browser->commands.clear();

    chrome.activate(2, {});
    // Window 2 is front with 4 tabs and a limit of 2, so its newest two (23, 24) close; window 1
    // is left alone.
    EXPECT_THAT(browser->commands, ElementsAre(QStringLiteral(R"({"cmd":"state"})"),
                                               QStringLiteral(R"({"cmd":"close","tabIds":[23,24]})")));
    // The count covers only the front window as last reported: its 4 tabs, not the 7 of both
    // windows.
    EXPECT_EQ(chrome.currentTabCount(), 4);
    browser->answer();
    EXPECT_EQ(browser->urls(), (QList<QStringList>{{page(1), page(2), page(3)}, {page(4), page(5)}}));

    // The user brings the other window to the front: it is held to the limit at once.
    browser->commands.clear();
    // Focusing window 1, which has 3 tabs, closes its newest tab at once without waiting for a
    // poll.
    browser->tellFocus(1);
    EXPECT_THAT(browser->commands, ElementsAre(QStringLiteral(R"({"cmd":"close","tabIds":[13]})")));
    EXPECT_EQ(chrome.currentTabCount(), 3);
}

TEST_F(BridgeSteering, WhenAChromiumProfileDisconnectsTheRemainingOneIsLimitedAtOnce) {
    FakeBrowserExtension *home =
        connect(FakeBrowserExtension::chromiumCaller(), {{7, {{70, page(1)}, {71, page(2)}, {72, page(3)}}}});
    FakeBrowserExtension *work = connect(FakeBrowserExtension::chromiumCaller(), {{1, {{10, page(4)}, {11, page(5)}}}});
    work->tellFocus(1);
    // Work's front window has 2 tabs, which meets the limit, and home's window is not front, so no
    // close is sent.
    chrome.activate(2, {});
    EXPECT_EQ(home->commands.filter(QStringLiteral("close")), QStringList{}) << "not the front window";

    home->commands.clear();
    work->disconnectFromApp();
    // When work leaves, home's window becomes front, and its third tab, 72, is closed.
    EXPECT_THAT(home->commands, ElementsAre(QStringLiteral(R"({"cmd":"close","tabIds":[72]})")))
        << "without waiting for the poll";
    EXPECT_EQ(chrome.currentTabCount(), 3);
}

TEST_F(BridgeSteering, OneLostStateReplyNeverStopsThePulls) {
    auto *browser = new FakeBrowserExtension;
    browser->windows = {{1, {{1, page(1)}, {2, kNews}}}};
    browser->front = 1;
    bridge.addLink(browser);
    browser->hello(FakeBrowserExtension::chromiumCaller());
    // The lost reply leaves a state request open forever; the poll below must still ask again.
    browser->loseCommands(); // the reply to the state asked for at the connection never comes
    chrome.activate(10, {QStringLiteral("news.test")});

    scheduler.advance(3 * BrowserTabController::kPollSeconds);
    EXPECT_EQ(browser->commands.count(QStringLiteral(R"({"cmd":"state"})")), 2) << "asked again";
    browser->answer();
    EXPECT_THAT(browser->commands.filter(QStringLiteral("navigate")), ElementsAre(navigateCommand(2)));
    EXPECT_THAT(reported, ElementsAre("chrome:news.test"));
}

TEST_F(BridgeSteering, ABrowserEventWhileNoDiveIsActiveActsOnNothing) {
    FakeBrowserExtension *firefox = connect(FakeBrowserExtension::firefoxCaller(), {{1, {{5, page(1)}}}});
    FakeBrowserExtension *chromium =
        connect(FakeBrowserExtension::chromiumCaller(), {{1, {{6, page(1)}, {7, page(2)}}}});
    safari.activate(100, {QStringLiteral("video.test")});
    chrome.activate(1, {QStringLiteral("video.test")});
    firefox->answer();
    chromium->answer();
    safari.deactivate();
    chrome.deactivate();
    // deactivate keeps the last dive's domains readable but stops all action.
    EXPECT_EQ(safari.blockedDomains(), QSet<QString>{QStringLiteral("video.test")}) << "the last dive's domains";

    firefox->commands.clear();
    chromium->commands.clear();
    firefox->userNavigates(5, kVideo);
    chromium->userNavigates(6, kVideo);
    // A focus change to a window over the limit sends no close while inactive.
    chromium->tellFocus(1);
    firefox->tellChanged();
    firefox->answer();
    EXPECT_EQ(firefox->commands.filter(QStringLiteral("navigate")), QStringList{});
    EXPECT_TRUE(chromium->commands.isEmpty());
    EXPECT_EQ(firefox->urls(), QList<QStringList>{{kVideo}});
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(BridgeSteering, AFirefoxTabWhoseAddressHoldsABackslashOrAQuoteIsFoundAndRedirected) {
    // Quotes and backslashes must survive JSON escaping in both directions for the host to be
    // matched.
    const QString odd = QStringLiteral(R"(https://video.test/search?q="cats"\dogs)");
    FakeBrowserExtension *firefox = connect(FakeBrowserExtension::firefoxCaller(), {{1, {{5, page(1)}, {6, odd}}}});
    safari.activate(100, {QStringLiteral("video.test")});
    firefox->answer();
    EXPECT_EQ(firefox->urls(), (QList<QStringList>{{page(1), kLanding}}));

    // One the user opens during the dive, told by its URL event.
    firefox->userNavigates(5, QStringLiteral(R"(https://www.video.test/a\"b")"));
    firefox->answer();
    EXPECT_EQ(firefox->urls(), (QList<QStringList>{{kLanding, kLanding}}));
    EXPECT_THAT(reported, ElementsAre("safari:video.test", "safari:video.test"));
}

TEST_F(BridgeSteering, OnlyOurExtensionIsAcceptedAndWhatABrowserSendsIsValidated) {
    auto *stranger = new FakeBrowserExtension;
    bridge.addLink(stranger);
    // A caller identity that is not the extension's closes the link, and no Chromium connection
    // counts.
    stranger->hello({QStringLiteral("chrome-extension://abcdefghijklmnopabcdefghijklmnop/")});
    EXPECT_TRUE(stranger->closedByApp);
    EXPECT_FALSE(bridge.isConnected(BrowserFamily::chromium));

    FakeBrowserExtension *browser = connect(FakeBrowserExtension::firefoxCaller(), {{1, {{1, page(1)}}}});
    safari.activate(100, {QStringLiteral("news.test")});
    browser->answer();
    log.clear();
    browser->sendRaw("not json");
    browser->sendRaw("[1,2]");
    browser->sendRaw(QByteArray(BrowserBridge::kMaxLineBytes + 1, ' '));
    // Of the five raw messages and the bad state, only three log lines come. The reply to an id
    // never asked for and the event with tab id 1.5 add none.
    browser->sendRaw(R"({"id":99999,"ok":true,"state":{"windows":[]}})"); // answers nothing we asked
    browser->sendRaw(R"({"event":"url","tab":{"id":1.5,"url":"https://news.test/"}})");
    // A state whose tab id is not a whole number is dropped whole; the last good state stays.
    browser->windows[0].tabs[0].url = kNews;
    browser->badState = true;
    browser->tellChanged();
    browser->answer();
    EXPECT_THAT(log.lines(),
                ElementsAre(QStringLiteral("⚠️ Browser bridge: a message that is not a JSON object was dropped"),
                            QStringLiteral("⚠️ Browser bridge: a message over the size limit was dropped"),
                            QStringLiteral("⚠️ Browser bridge: a tab list that is not valid was dropped")));
    ASSERT_EQ(bridge.profiles(BrowserFamily::firefox).size(), 1);
    EXPECT_EQ(bridge.profiles(BrowserFamily::firefox).first()->windows.first().tabs.first().url, page(1));
}

} // namespace
} // namespace halvane

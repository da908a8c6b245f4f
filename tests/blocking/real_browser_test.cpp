#include "blocking/blocked_host_matcher.h"
#include "blocking/chromium_tab_controller.h"
#include "blocking/firefox_tab_controller.h"
#include "real_browser_dive.h"

#include <QLocalSocket>
#include <QUrl>

#include <gmock/gmock.h>

#include <algorithm>

namespace halvane {
namespace {

using test::AddressWalk;
using test::LocalPages;
using test::RealBrowserDive;
using test::RealBrowsers;

TEST(RealBrowsers, ADiveSendsBlockedTabsAwayAndHoldsTheTabLimitInChromiumAndFirefox) {
    if (!RealBrowsers::available())
        GTEST_SKIP() << "chromium and firefox-esr are not installed (scripts/install-deps.sh installs them)";
    RealBrowserDive f;
    ASSERT_TRUE(f.server.listen());
    RealBrowsers browsers(f.paths());

    // Chromium's front window: an allowed page, the blocked host and one tab over the limit of 2.
    ASSERT_TRUE(browsers.startChromium(f.pages.allowed(QStringLiteral("c1"))));
    ASSERT_TRUE(f.waitFor([&] { return browsers.chromiumTabs().size() == 1; }));
    ASSERT_TRUE(browsers.openChromiumTab(f.pages.blocked(QStringLiteral("c2"))));
    ASSERT_TRUE(browsers.openChromiumTab(f.pages.allowed(QStringLiteral("c3"))));

    // The extension reaches the app through its host and tells its whole state.
    ASSERT_TRUE(f.waitFor([&] { return f.tabCount(BrowserFamily::chromium) == 3; }))
        << "Chromium tabs " << f.tabCount(BrowserFamily::chromium) << "\n"
        << f.log.lines().join(u'\n').toStdString();

    DiveMode mode = DiveMode::quickDip();
    mode.tabLimit = 2;
    mode.blockedDomains = {QStringLiteral("127.0.0.1")};
    f.engine->startEditedDive(mode, QStringLiteral("Write the report"), {}, {}, mode.blockedDomains,
                              PomodoroConfig{25, 5, 15, 4, false});

    ASSERT_TRUE(f.waitFor([&] { return f.landingRequests(QStringLiteral("chromium")) >= 1; }))
        << f.log.lines().join(u'\n').toStdString();
    // Wait on the app's own word first: each DevTools look-up below blocks this thread, and with it the bridge.
    ASSERT_TRUE(f.waitFor([&] { return f.log.contains(QStringLiteral("📑 Closing 1 excess tabs (limit: 2)")); }))
        << f.log.lines().join(u'\n').toStdString();
    // DevTools lists the tabs most recent first, not in tab order.
    ASSERT_TRUE(f.waitFor([&] {
        QStringList tabs = browsers.chromiumTabs();
        tabs.sort();
        return tabs == QStringList{f.pages.allowed(QStringLiteral("c1")), f.pages.allowed(QStringLiteral("landing"))};
    })) << browsers.chromiumTabs().join(u' ').toStdString();
    EXPECT_TRUE(f.log.contains(QStringLiteral("🚫 Blocking tab 2: 127.0.0.1")));
    // The page server shows the blocked host and the attempt; the statistics count it a moment later.
    EXPECT_EQ(f.pageServer.blockedDomain(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(f.pageServer.todayAttempts(), 1) << f.log.lines().join(u'\n').toStdString();
    ASSERT_TRUE(
        f.waitFor([&] { return f.statistics.patterns().distractionAttempts.value(QStringLiteral("127.0.0.1")) == 1; }));

    // Firefox starts during the dive with a tab on the blocked host, opened before its extension ran: the whole
    // state pulled when its host connects shows it.
    ASSERT_TRUE(browsers.startFirefox({f.pages.allowed(QStringLiteral("f1")), f.pages.blocked(QStringLiteral("f2"))}));
    ASSERT_TRUE(f.waitFor([&] { return f.landingRequests(QStringLiteral("firefox")) >= 1; }))
        << f.log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(f.log.contains(QStringLiteral("🚫 Blocking Firefox tab: 127.0.0.1")));

    // The Firefox tab on the blocked host is now on the landing page, as the browser itself reports it.
    f.bridge.refresh(BrowserFamily::firefox);
    ASSERT_TRUE(f.waitFor([&] {
        const auto profiles = f.bridge.profiles(BrowserFamily::firefox);
        if (profiles.isEmpty() || profiles.first()->windows.isEmpty())
            return false;
        QStringList urls;
        for (const BrowserTab &tab : profiles.first()->windows.first().tabs)
            urls << tab.url;
        return urls == QStringList{f.pages.allowed(QStringLiteral("f1")), f.pages.allowed(QStringLiteral("landing"))};
    }));

    // The page server's counts take in the earlier attempt; the statistics count both.
    EXPECT_EQ(f.pageServer.todayAttempts(), 2);
    EXPECT_EQ(f.pageServer.attemptCount(), 1);
    ASSERT_TRUE(
        f.waitFor([&] { return f.statistics.patterns().distractionAttempts.value(QStringLiteral("127.0.0.1")) == 2; }));
    EXPECT_EQ(f.engine->chromiumTabController().blockedSites(), QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(f.engine->firefoxTabController().blockedSites(), QStringList{QStringLiteral("127.0.0.1")});
    browsers.stopAll();
}

// Pages that drive the browser themselves, so both families run the same test without a remote protocol. "/setup"
// opens a second window on a blocked page and waits for the word to start; "/start" and the landing page then walk
// one tab through `kVisits` visits of the blocked host, alternately straight and through a server redirect.
constexpr int kVisits = 20;

void drivePages(LocalPages &pages, const bool &go) {
    const QString port = QString::number(pages.port());
    pages.redirect = [&pages](const LocalPages::Request &r) {
        return r.path.startsWith(QLatin1String("/redir")) ? pages.blocked(QStringLiteral("target") + r.path.mid(6))
                                                          : QString();
    };
    pages.page = [&pages, &go, port](const LocalPages::Request &r) -> QByteArray {
        const QByteArray head = "<!doctype html><title>" + r.path.toUtf8() + "</title><p>page</p><script>";
        if (r.path == QLatin1String("/go"))
            return go ? "yes" : "no";
        // Firefox numbers the tabs it starts with in no fixed order: the extra tabs a test needs newest are opened
        // by the page it starts with, in order, and the page then goes where the path says.
        if (r.path.startsWith(QLatin1String("/extras-then-"))) {
            QByteArray script = head;
            for (const char *extra : {"e1", "e2", "e3"})
                script += "window.open('" + pages.allowed(QLatin1String(extra)).toUtf8() + "', '_blank');\n";
            const QString then = r.path.mid(13);
            const QString next = then == QLatin1String("setup") ? pages.allowed(then) : pages.blocked(then);
            return script + "location.replace('" + next.toUtf8() + "');</script>";
        }
        if (r.path == QLatin1String("/setup"))
            return head + "window.open('" + pages.blocked(QStringLiteral("w2")).toUtf8() +
                   "', '_blank', 'popup,width=500,height=400');\n"
                   "setInterval(async () => { if ((await (await fetch('/go')).text()) === 'yes') "
                   "location.href = '/start'; }, 150);</script>";
        const QByteArray next = "const n = +(sessionStorage.visits || 0);\n"
                                "if (n > 0) { sessionStorage.visits = n - 1; setTimeout(() => location.href = n % 2 ? "
                                "'http://127.0.0.1:" +
                                port.toUtf8() +
                                "/direct?' + n : '/redir?' + n, 60); }\n"
                                ";";
        if (r.path == QLatin1String("/start"))
            return head + "sessionStorage.visits = " + QByteArray::number(kVisits) + ";\n" + next + "</script>";
        if (r.path.startsWith(QLatin1String("/landing")))
            return head + next + "</script>";
        return head + "</script>";
    };
}

// Steering as a user meets it, in one family: a blocked tab already open in a second window and in a second
// profile is sent away when the dive starts; 20 visits (half of them through a server redirect) count 20 and never
// reach the blocked host; the front window keeps to the limit, the tabs opened last closing.
void steerEveryWindowAndProfile(BrowserFamily family) {
    RealBrowserDive f;
    bool go = false;
    drivePages(f.pages, go);
    ASSERT_TRUE(f.server.listen());
    RealBrowsers first(f.paths());
    RealBrowsers second(f.paths());
    const bool chromium = family == BrowserFamily::chromium;
    // Headless Chromium holds back the navigation it starts with while an extension's request rules load: its
    // pages open once it runs.
    const auto start = [&](RealBrowsers &browser, const QStringList &pages) {
        if (!chromium)
            return browser.startFirefox(
                {f.pages.allowed(QStringLiteral("extras-then-") + QUrl(pages.first()).path().mid(1))});
        if (!browser.startChromium(QStringLiteral("about:blank")))
            return false;
        for (const QString &page : pages)
            if (!browser.openChromiumTab(page))
                return false;
        return true;
    };
    // Each profile's window holds more tabs than the limit, whichever the browsers call front.
    const QStringList extra{f.pages.allowed(QStringLiteral("e1")), f.pages.allowed(QStringLiteral("e2")),
                            f.pages.allowed(QStringLiteral("e3"))};
    ASSERT_TRUE(start(first, QStringList{f.pages.allowed(QStringLiteral("setup"))} + extra));
    ASSERT_TRUE(start(second, QStringList{f.pages.blocked(QStringLiteral("p2"))} + extra));
    const auto urls = [&] { return f.tabUrls(family); };
    const auto windows = [&] {
        int count = 0;
        for (const BrowserBridge::Profile *profile : f.bridge.profiles(family))
            count += static_cast<int>(profile->windows.size());
        return count;
    };
    const auto requested = [&] {
        QStringList paths;
        for (const LocalPages::Request &r : f.pages.requests)
            if (r.path != QLatin1String("/go"))
                paths << r.host + r.path;
        return paths.join(u' ').toStdString();
    };
    // Both profiles told their tabs; the first has its second window.
    ASSERT_TRUE(f.waitFor([&] {
        return f.bridge.profiles(family).size() == 2 && windows() == 3 &&
               urls().filter(QStringLiteral("/e3")).size() == 2 && urls().filter(QStringLiteral("/p2")).size() == 1 &&
               urls().filter(QStringLiteral("/setup")).size() == 1;
    })) << urls().join(u' ').toStdString()
        << "\n"
        << f.pages.requests.size() << " requests: " << requested() << "\n"
        << f.log.lines().join(u'\n').toStdString();

    DiveMode mode = DiveMode::quickDip();
    mode.tabLimit = 2;
    mode.blockedDomains = {QStringLiteral("127.0.0.1")};
    f.engine->startEditedDive(mode, QStringLiteral("Write the report"), {}, {}, mode.blockedDomains,
                              PomodoroConfig{25, 5, 15, 4, false});
    const auto attempts = [&] { return f.attempts(); };
    const auto onBlockedHost = [&] { return urls().filter(QStringLiteral("//127.0.0.1:")).size(); };
    ASSERT_TRUE(f.waitFor([&] { return onBlockedHost() == 0 && attempts() == 2; }))
        << urls().join(u' ').toStdString() << "\n"
        << f.log.lines().join(u'\n').toStdString();

    // The front window kept to the limit, the tabs opened last gone: the page that drives the visits stays.
    ASSERT_TRUE(f.waitFor([&] { return !f.log.lines().filter(QStringLiteral("excess tabs (limit: 2)")).isEmpty(); }))
        << urls().join(u' ').toStdString();
    // One window is the family's front one: it lost its newest tabs; the other profile's window kept them.
    f.bridge.refresh(family);
    EXPECT_TRUE(f.waitFor([&] {
        return urls().filter(QStringLiteral("/e3")).size() == 1 && urls().filter(QStringLiteral("/e2")).size() == 1;
    })) << urls().join(u' ').toStdString();

    go = true;
    ASSERT_TRUE(f.waitFor([&] { return attempts() >= 2 + kVisits; })) << attempts() << " " << requested() << "\n"
                                                                      << f.log.lines().join(u'\n').toStdString();
    QTest::qWait(1000);
    EXPECT_EQ(attempts(), 2 + kVisits) << "one count per visit";
    // Not one of the blocked pages was asked for, straight or at the end of a server redirect.
    int blockedPages = 0;
    for (const LocalPages::Request &r : f.pages.requests)
        if (r.path.startsWith(QLatin1String("/target")) || r.path.startsWith(QLatin1String("/direct")))
            ++blockedPages;
    EXPECT_EQ(blockedPages, 0) << requested();
    f.bridge.refresh(family);
    EXPECT_TRUE(f.waitFor([&] { return onBlockedHost() == 0; })) << urls().join(u' ').toStdString();
    first.stopAll();
    second.stopAll();
}

TEST(RealBrowsers, ChromiumSteersEveryWindowAndProfileCountsEachVisitOnceAndNothingBlockedLoads) {
    if (!RealBrowsers::available())
        GTEST_SKIP() << "chromium and firefox-esr are not installed (scripts/install-deps.sh installs them)";
    steerEveryWindowAndProfile(BrowserFamily::chromium);
}

TEST(RealBrowsers, FirefoxSteersEveryWindowAndProfileCountsEachVisitOnceAndNothingBlockedLoads) {
    if (!RealBrowsers::available())
        GTEST_SKIP() << "chromium and firefox-esr are not installed (scripts/install-deps.sh installs them)";
    steerEveryWindowAndProfile(BrowserFamily::firefox);
}

// Every way a user writes a site, in one family. A dive blocks fourteen sites as users and saved groupings write
// them; one tab then visits each site, with and without "www.", with a trailing dot and with a port, and last an
// unrelated .com site. The test's page server is the browser's proxy, so every name reaches it and it sees any
// blocked page that is asked for. The pages ask it for their next address, which it hands out once, when the test
// releases it: one visit at a time, each counted before the next.
const QStringList kWrittenSites{
    QStringLiteral("www.reddit.com"),       QStringLiteral("www.youtube.com"), QStringLiteral("www.facebook.com"),
    QStringLiteral("www.instagram.com"),    QStringLiteral("www.twitch.tv"),   QStringLiteral("www.x.com"),
    QStringLiteral("www.tiktok.com"),       QStringLiteral("www.netflix.com"), QStringLiteral("www.linkedin.com"),
    QStringLiteral("www.pinterest.com"),    QStringLiteral("www.tumblr.com"),  QStringLiteral("www.imgur.com"),
    QStringLiteral("news.ycombinator.com"), QStringLiteral("youtube.com.")};

void blockEveryWayASiteIsWritten(BrowserFamily family) {
    RealBrowserDive f;
    const QString port = QString::number(f.pages.port());
    const QStringList visits{QStringLiteral("http://www.reddit.com/"),
                             QStringLiteral("http://reddit.com/r/all"),
                             QStringLiteral("http://www.youtube.com/watch"),
                             QStringLiteral("http://www.facebook.com/"),
                             QStringLiteral("http://instagram.com/"),
                             QStringLiteral("http://www.twitch.tv/"),
                             QStringLiteral("http://x.com/home"),
                             QStringLiteral("http://www.tiktok.com/"),
                             QStringLiteral("http://netflix.com/"),
                             QStringLiteral("http://www.linkedin.com/feed"),
                             QStringLiteral("http://pinterest.com/"),
                             QStringLiteral("http://old.www.tumblr.com/"),
                             QStringLiteral("http://imgur.com/"),
                             QStringLiteral("http://news.ycombinator.com/"),
                             QStringLiteral("http://youtube.com./"),
                             QStringLiteral("http://youtube.com.:") + port + u'/'};
    const QString unrelated = QStringLiteral("http://unrelated-shop.com/ok");
    AddressWalk walk(f, visits, unrelated);
    ASSERT_TRUE(f.server.listen());
    RealBrowsers browsers(f.paths());
    DiveMode mode = DiveMode::quickDip();
    mode.tabLimit = 20;
    mode.blockedDomains = kWrittenSites;
    const std::string fault = walk.run(browsers, family, mode);
    ASSERT_TRUE(fault.empty()) << fault;
    // A count told late would show within a second.
    QTest::qWait(1000);
    EXPECT_EQ(f.attempts(), visits.size()) << "one count per visit";
    // Not one blocked page was asked for, however its name was written. (Chromium may open a connection ahead of a
    // navigation, which asks for no page.)
    const BlockedHostMatcher blocked(kWrittenSites, f.pages.allowed(QStringLiteral("landing")));
    QStringList blockedRequests;
    for (const LocalPages::Request &r : f.pages.requests) {
        const QString url = QStringLiteral("http://") + r.host + r.path;
        const std::optional<QString> host = BlockedHostMatcher::hostForMatching(url);
        if (host && r.path.startsWith(QLatin1Char('/')) && blocked.isBlockedHost(url, *host))
            blockedRequests << url;
    }
    EXPECT_EQ(blockedRequests, QStringList{});
    // The unrelated .com site loaded, and the tab shows it.
    EXPECT_EQ(f.pageRequests(QStringLiteral("unrelated-shop.com/ok")), 1);
    f.bridge.refresh(family);
    EXPECT_TRUE(f.waitFor([&] { return f.tabUrls(family).contains(unrelated); }))
        << f.tabUrls(family).join(u' ').toStdString();
    QStringList sites = f.tabController(family).blockedSites();
    sites.sort();
    EXPECT_EQ(sites,
              (QStringList{QStringLiteral("facebook.com"), QStringLiteral("imgur.com"), QStringLiteral("instagram.com"),
                           QStringLiteral("linkedin.com"), QStringLiteral("netflix.com"),
                           QStringLiteral("news.ycombinator.com"), QStringLiteral("old.www.tumblr.com"),
                           QStringLiteral("pinterest.com"), QStringLiteral("reddit.com"), QStringLiteral("tiktok.com"),
                           QStringLiteral("twitch.tv"), QStringLiteral("x.com"), QStringLiteral("youtube.com")}))
        << sites.join(u' ').toStdString();
    EXPECT_FALSE(f.log.anyContains(QStringLiteral("the extension refused")));
    browsers.stopAll();
}

TEST(RealBrowsers, ChromiumBlocksEverySiteHoweverItIsWrittenAndLetsAnUnrelatedSiteLoad) {
    if (!RealBrowsers::available())
        GTEST_SKIP() << "chromium and firefox-esr are not installed (scripts/install-deps.sh installs them)";
    blockEveryWayASiteIsWritten(BrowserFamily::chromium);
}

TEST(RealBrowsers, FirefoxBlocksEverySiteHoweverItIsWrittenAndLetsAnUnrelatedSiteLoad) {
    if (!RealBrowsers::available())
        GTEST_SKIP() << "chromium and firefox-esr are not installed (scripts/install-deps.sh installs them)";
    blockEveryWayASiteIsWritten(BrowserFamily::firefox);
}

TEST(RealBrowsers, SilentPeersAndAPageWithAHugeAddressLeaveTabSteeringWorking) {
    if (!RealBrowsers::available())
        GTEST_SKIP() << "chromium and firefox-esr are not installed (scripts/install-deps.sh installs them)";
    RealBrowserDive f;
    ASSERT_TRUE(f.server.listen());
    // A page that makes its own address longer than any message the app takes.
    constexpr int hugeLength = 1100 * 1000;
    f.pages.page = [](const LocalPages::Request &request) -> QByteArray {
        if (request.path != QLatin1String("/huge"))
            return "<!doctype html><title>page</title><p>page</p>";
        return "<!doctype html><title>huge</title><script>history.replaceState(null, '', '/huge?' + 'a'.repeat(" +
               QByteArray::number(hugeLength) + "));</script>";
    };

    // Peers on the bridge's socket that never say hello, more of them than it takes at once.
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int i = 0; i < 3 * BrowserBridge::kMaxConnections; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(f.server.socketPath());
        ASSERT_TRUE(silent.back()->waitForConnected(30000));
    }
    QTest::qWait(100);

    RealBrowsers browsers(f.paths());
    ASSERT_TRUE(browsers.startChromium(f.pages.allowed(QStringLiteral("c1"))));
    ASSERT_TRUE(f.waitFor([&] { return f.tabCount(BrowserFamily::chromium) == 1; }))
        << f.log.lines().join(u'\n').toStdString();
    ASSERT_TRUE(f.waitFor([&] {
        return std::all_of(silent.cbegin(), silent.cend(),
                           [](const auto &s) { return s->state() == QLocalSocket::UnconnectedState; });
    })) << "silent peers are closed after a few seconds";
    EXPECT_FALSE(f.log.contains(QStringLiteral("⚠️ Browser bridge: too many browser connections, one refused")));

    // The huge address reaches the app cut to its origin; the tab list keeps coming.
    ASSERT_TRUE(browsers.openChromiumTab(f.pages.allowed(QStringLiteral("huge"))));
    const QString hugeOrigin = QStringLiteral("http://localhost:%1/").arg(f.pages.port());
    ASSERT_TRUE(f.waitFor([&] {
        const QList<BrowserTab> tabs = f.tabs(BrowserFamily::chromium);
        return std::any_of(tabs.cbegin(), tabs.cend(), [&](const BrowserTab &t) { return t.url == hugeOrigin; });
    })) << f.log.lines().join(u'\n').toStdString();

    DiveMode mode = DiveMode::quickDip();
    mode.tabLimit = 20;
    mode.blockedDomains = {QStringLiteral("127.0.0.1")};
    f.engine->startEditedDive(mode, QStringLiteral("Write the report"), {}, {}, mode.blockedDomains,
                              PomodoroConfig{25, 5, 15, 4, false});
    // A blocked site in a new tab: only the whole tab list tells the app of a new tab.
    ASSERT_TRUE(browsers.openChromiumTab(f.pages.blocked(QStringLiteral("c2"))));
    ASSERT_TRUE(f.waitFor([&] { return f.landingRequests(QStringLiteral("chromium")) >= 1; }))
        << f.log.lines().join(u'\n').toStdString();
    ASSERT_TRUE(f.waitFor([&] { return f.tabCount(BrowserFamily::chromium) == 3; }));
    const QStringList open = browsers.chromiumTabs();
    EXPECT_TRUE(std::any_of(open.cbegin(), open.cend(), [](const QString &url) { return url.size() > hugeLength; }))
        << "the page with the huge address is still open";
    // No answer was lost to the huge address. (How soon answers come is the machine's business: a profile that
    // only answers slowly on a busy machine is no fault here.)
    EXPECT_FALSE(f.log.anyContains(QStringLiteral("a message over the size limit was dropped")));
    EXPECT_FALSE(f.log.anyContains(QStringLiteral("a message that is not a JSON object was dropped")));
    browsers.stopAll();
}

TEST(RealBrowsers, ADivesTabLimitBringsTwelveHundredTabsDownToIt) {
    if (!RealBrowsers::available())
        GTEST_SKIP() << "chromium and firefox-esr are not installed (scripts/install-deps.sh installs them)";
    RealBrowserDive f;
    ASSERT_TRUE(f.server.listen());
    RealBrowsers browsers(f.paths());
    // A browser takes its time over so many tabs, the more so on a busy machine.
    // Started on a blank page: headless Chromium holds back the page it starts with while an extension's request
    // rules load.
    ASSERT_TRUE(browsers.startChromium(QStringLiteral("about:blank"), 1199));
    ASSERT_TRUE(f.waitFor([&] { return f.tabCount(BrowserFamily::chromium) == 1200; }))
        << "Chromium tabs " << f.tabCount(BrowserFamily::chromium) << "\n"
        << f.log.lines().join(u'\n').toStdString();

    DiveMode mode = DiveMode::quickDip();
    mode.tabLimit = 5;
    f.engine->startEditedDive(mode, QStringLiteral("Tidy the tabs"), {}, {}, {}, PomodoroConfig{25, 5, 15, 4, false});
    ASSERT_TRUE(f.waitFor([&] { return f.log.contains(QStringLiteral("📑 Closing 1195 excess tabs (limit: 5)")); }))
        << f.log.lines().join(u'\n').toStdString();
    // Closed in the browser, as the browser's own tab list, read by the extension, shows. (DevTools' list of 1,200
    // pages is too slow to answer on a busy machine to be a second witness.)
    ASSERT_TRUE(f.waitFor([&] { return f.tabCount(BrowserFamily::chromium) == 5; }))
        << "Chromium tabs " << f.tabCount(BrowserFamily::chromium) << "\n"
        << f.log.lines().join(u'\n').toStdString();
    EXPECT_EQ(f.tabs(BrowserFamily::chromium).first().url, QStringLiteral("about:blank"));
    EXPECT_FALSE(f.log.anyContains(QStringLiteral("the extension refused")));
    browsers.stopAll();
}

} // namespace
} // namespace halvane

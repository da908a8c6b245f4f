#include "real_browser_dive.h"

#include <QSet>

#include <gmock/gmock.h>

namespace halvane {
namespace {

using test::LocalPages;
using test::RealBrowserDive;
using test::RealBrowsers;

constexpr int kVisits = 20;

// Visits the browser itself starts, as a typed address or a bookmark does, each from a blank page to a blocked
// site: every one is taken to the landing page by the browser's rules, told to the app as one visit and counted once.
void countBrowserStartedVisits(BrowserFamily family) {
    RealBrowserDive f;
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
        for (const BrowserTab &tab : f.tabs(changed))
            if (tab.steered)
                steeredVisits.insert(tab.visit);
    });
    const auto landings = [&] {
        return std::count_if(f.pages.requests.cbegin(), f.pages.requests.cend(),
                             [](const LocalPages::Request &r) { return r.path == QLatin1String("/landing"); });
    };
    const auto attempts = [&] { return f.attempts(); };
    const QString landing = f.pages.allowed(QStringLiteral("landing"));
    const QString blank = QStringLiteral("about:blank");
    // A browser starting beside a full machine's other work takes its time to load the extension and its host.
    ASSERT_TRUE(f.waitFor([&] { return f.tabUrls(family) == QStringList{blank}; }))
        << f.tabUrls(family).join(u' ').toStdString() << "\n"
        << f.log.lines().join(u'\n').toStdString();

    DiveMode mode = DiveMode::quickDip();
    mode.tabLimit = 20;
    mode.blockedDomains = {QStringLiteral("127.0.0.1")};
    f.engine->startEditedDive(mode, QStringLiteral("Write the report"), {}, {}, mode.blockedDomains,
                              PomodoroConfig{25, 5, 15, 4, false});
    // The browser's own rules are in place before the first visit.
    ASSERT_TRUE(f.waitFor([&] { return f.bridge.steeringAnswered(family); }));

    for (int visit = 1; visit <= kVisits; ++visit) {
        ASSERT_TRUE(navigate(blank)) << "visit " << visit;
        ASSERT_TRUE(f.waitFor([&] { return f.tabUrls(family) == QStringList{blank}; }))
            << "visit " << visit << ": " << f.tabUrls(family).join(u' ').toStdString();
        ASSERT_TRUE(navigate(f.pages.blocked(QStringLiteral("visit?%1").arg(visit)))) << "visit " << visit;
        ASSERT_TRUE(f.waitFor([&] {
            return landings() >= visit && f.tabUrls(family) == QStringList{landing} && attempts() >= visit;
        })) << "visit "
            << visit << ": " << landings() << " landings, " << attempts() << " attempts, tab "
            << f.tabUrls(family).join(u' ').toStdString() << "\n"
            << f.log.lines().join(u'\n').toStdString();
    }
    // The extension tells of this page only after every word of the visits before it.
    const QString done = f.pages.allowed(QStringLiteral("done"));
    ASSERT_TRUE(navigate(done));
    ASSERT_TRUE(f.waitFor([&] { return f.tabUrls(family) == QStringList{done}; }))
        << f.tabUrls(family).join(u' ').toStdString();

    EXPECT_EQ(steeredVisits.size(), kVisits) << "visits the browser's rules steered, as the extension told them";
    EXPECT_EQ(attempts(), kVisits);
    ASSERT_TRUE(f.waitFor(
        [&] { return f.statistics.patterns().distractionAttempts.value(QStringLiteral("127.0.0.1")) >= kVisits; }));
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

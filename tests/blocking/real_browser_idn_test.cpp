#include "real_browser_dive.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

using test::AddressWalk;
using test::LocalPages;
using test::RealBrowserDive;
using test::RealBrowsers;

// A site typed in its own letters: the browser asks for its punycode host, whichever way a page writes the address.
// Every page the test serves asks it for its next address, handed out one at a time once the last visit is counted.
void blockASiteTypedInItsOwnLetters(BrowserFamily family) {
    RealBrowserDive f;
    const QString typed = QString::fromUtf8("bücher.de");
    const QStringList visits{QStringLiteral("http://xn--bcher-kva.de/"),
                             QStringLiteral("http://shop.xn--bcher-kva.de/kasse"),
                             QString::fromUtf8("http://www.bücher.de/neu")};
    // The same letters in ASCII are another site.
    AddressWalk walk(f, visits, QStringLiteral("http://bucher.de/ok"));
    ASSERT_TRUE(f.server.listen());
    RealBrowsers browsers(f.paths());
    DiveMode mode = DiveMode::quickDip();
    mode.blockedDomains = {typed};
    const std::string fault = walk.run(browsers, family, mode);
    ASSERT_TRUE(fault.empty()) << fault;
    // A count told late would show within a second.
    QTest::qWait(1000);
    EXPECT_EQ(f.attempts(), visits.size()) << "one count per visit";
    // Not one page of the blocked site was served.
    QStringList blockedRequests;
    for (const LocalPages::Request &r : f.pages.requests)
        if (r.host.endsWith(QLatin1String("xn--bcher-kva.de")) && r.path.startsWith(QLatin1Char('/')))
            blockedRequests << r.host + r.path;
    EXPECT_EQ(blockedRequests, QStringList{});
    // Shown as typed: the sites of the dive and the landing page's name.
    QStringList sites = f.tabController(family).blockedSites();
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

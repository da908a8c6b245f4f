#include "blocking/blocked_host_matcher.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

struct MatchCase {
    const char *url;
    std::optional<const char *> host; // none: skipped as no URL with a host
    bool blocked;
};

std::ostream &operator<<(std::ostream &os, const MatchCase &c) {
    return os << c.url;
}

class HostMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(HostMatching, JudgesTheTabByItsHostAlone) {
    const BlockedHostMatcher matcher({QStringLiteral("example.com"), QStringLiteral("www.blocked.org"),
                                      QStringLiteral("news.site.net"), QStringLiteral("example.com"),
                                      QStringLiteral("xn--bcher-kva.de")},
                                     QStringLiteral("https://focus.example.com/landing?from=halvane"));
    const MatchCase &c = GetParam();
    const QString url = QString::fromUtf8(c.url);
    const std::optional<QString> host = BlockedHostMatcher::hostForMatching(url);
    if (!c.host) {
        EXPECT_FALSE(host.has_value()) << host->toStdString();
        return;
    }
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(*host, QString::fromUtf8(*c.host));
    EXPECT_EQ(matcher.isBlockedHost(url, *host), c.blocked);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostMatching,
    ::testing::Values(
        // A domain covers itself and its subdomains; "www." is dropped before comparing.
        MatchCase{"https://example.com/", "example.com", true},
        MatchCase{"https://www.example.com/page", "example.com", true},
        MatchCase{"https://mail.example.com:8443/inbox?q=1#top", "mail.example.com", true},
        MatchCase{"http://user:secret@example.com/", "example.com", true},
        // Same letters without a dot before them, or the domain inside a longer name: not covered.
        MatchCase{"https://notexample.com/", "notexample.com", false},
        MatchCase{"https://example.com.evil.io/", "example.com.evil.io", false},
        MatchCase{"https://site.net/", "site.net", false},
        // A blocked "www." entry means the site: the host itself, with or without "www.", and its subdomains.
        MatchCase{"https://www.blocked.org/", "blocked.org", true},
        MatchCase{"https://blocked.org/", "blocked.org", true},
        MatchCase{"https://a.www.blocked.org/", "a.www.blocked.org", true},
        // A trailing dot names the same host.
        MatchCase{"http://example.com.:8080/", "example.com", true},
        MatchCase{"https://www.blocked.org./x", "blocked.org", true},
        // Case-sensitive throughout: an upper-case prefix stays (a subdomain still), an upper-case domain is not
        // covered.
        MatchCase{"https://WWW.example.com/", "WWW.example.com", true},
        MatchCase{"https://Www.blocked.org/", "Www.blocked.org", true},
        MatchCase{"https://Www.site.net/", "Www.site.net", false},
        MatchCase{"https://EXAMPLE.COM/", "EXAMPLE.COM", false},
        // A host in other letters is matched in the ASCII form browsers use (IDNA), written either way.
        MatchCase{"https://xn--bcher-kva.de/", "xn--bcher-kva.de", true},
        MatchCase{"https://www.shop.xn--bcher-kva.de/kasse", "shop.xn--bcher-kva.de", true},
        MatchCase{"https://xn--80ak6aa92e.com/", "xn--80ak6aa92e.com", false},
        MatchCase{"https://bücher.de/", "xn--bcher-kva.de", true},
        MatchCase{"https://Shop.BÜCHER.de/", "shop.xn--bcher-kva.de", true},
        // The landing prefix (before "?") protects any URL starting with it, whatever its host.
        MatchCase{"https://focus.example.com/landing?from=halvane", "focus.example.com", false},
        MatchCase{"https://focus.example.com/landing-two", "focus.example.com", false},
        MatchCase{"https://focus.example.com/other", "focus.example.com", true},
        // No host: skipped.
        MatchCase{"about:blank", std::nullopt, false}, MatchCase{"file:///etc/hosts", std::nullopt, false},
        MatchCase{"not a url", std::nullopt, false}, MatchCase{"", std::nullopt, false},
        MatchCase{"https://www./", std::nullopt, false}, MatchCase{"chrome://newtab/", "newtab", false},
        MatchCase{"http://[::1]:8080/x", "::1", false}));

// Every way a user writes a site, against the hosts a browser shows.
struct EntryCase {
    const char *entry;
    const char *host;
    bool blocked;
};

std::ostream &operator<<(std::ostream &os, const EntryCase &c) {
    return os << c.entry << " / " << c.host;
}

class EntryMatching : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryMatching, AnEntryMeansTheSiteHoweverItIsWritten) {
    const EntryCase &c = GetParam();
    const BlockedHostMatcher matcher({QString::fromUtf8(c.entry)}, QString());
    const QString url = QStringLiteral("https://%1/page").arg(QString::fromUtf8(c.host));
    const std::optional<QString> host = BlockedHostMatcher::hostForMatching(url);
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(matcher.isBlockedHost(url, *host), c.blocked);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryMatching,
    ::testing::Values(
        // Plain: the site and its subdomains, never a look-alike.
        EntryCase{"reddit.com", "reddit.com", true}, EntryCase{"reddit.com", "www.reddit.com", true},
        EntryCase{"reddit.com", "old.reddit.com", true}, EntryCase{"reddit.com", "notreddit.com", false},
        EntryCase{"reddit.com", "reddit.com.evil.io", false}, EntryCase{"reddit.com", "reddit.co", false},
        // "www.": the same site.
        EntryCase{"www.reddit.com", "reddit.com", true}, EntryCase{"www.reddit.com", "www.reddit.com", true},
        EntryCase{"www.reddit.com", "old.reddit.com", true}, EntryCase{"www.reddit.com", "old.www.reddit.com", true},
        EntryCase{"www.reddit.com", "notreddit.com", false}, EntryCase{"www.reddit.com", "wwwreddit.com", false},
        // "." and "*.": the same site.
        EntryCase{".reddit.com", "reddit.com", true}, EntryCase{".reddit.com", "np.reddit.com", true},
        EntryCase{"*.reddit.com", "reddit.com", true}, EntryCase{"*.reddit.com", "www.reddit.com", true},
        EntryCase{"*.reddit.com", "notreddit.com", false}, EntryCase{"*.www.reddit.com", "reddit.com", true},
        // A trailing dot, on the entry or on the visited host.
        EntryCase{"youtube.com.", "youtube.com", true}, EntryCase{"youtube.com", "youtube.com.", true},
        EntryCase{"youtube.com", "www.youtube.com.", true}, EntryCase{"youtube.com.", "m.youtube.com.", true},
        EntryCase{"youtube.com", "notyoutube.com.", false},
        // A subdomain entry covers only itself and below.
        EntryCase{"news.ycombinator.com", "news.ycombinator.com", true},
        EntryCase{"news.ycombinator.com", "ycombinator.com", false},
        EntryCase{"www.news.ycombinator.com", "news.ycombinator.com", true},
        // A public suffix blocks nothing, however it is written.
        EntryCase{"com", "example.com", false}, EntryCase{"com", "com", false}, EntryCase{"*.com", "reddit.com", false},
        EntryCase{"www.com", "example.com", false}, EntryCase{"co.uk", "bbc.co.uk", false},
        EntryCase{"com.", "example.com", false}, EntryCase{"xn--p1ai", "xn--80ak6aa92e.xn--p1ai", false},
        EntryCase{"рф", "xn--80ak6aa92e.xn--p1ai", false},
        // Just under a public suffix is a site.
        EntryCase{"bbc.co.uk", "www.bbc.co.uk", true}, EntryCase{"someone.github.io", "someone.github.io", true},
        // A name of the list's private section is one company's: it blocks itself and everything under it.
        EntryCase{"github.io", "someone.github.io", true}, EntryCase{"github.io", "github.io", true},
        EntryCase{"*.blogspot.com", "a.blogspot.com", true},
        // Dots doubled in front, after "*." or not, are the same site.
        EntryCase{"..reddit.com", "reddit.com", true}, EntryCase{"*..reddit.com", "reddit.com", true},
        EntryCase{"*..reddit.com", "old.reddit.com", true}, EntryCase{"*.*.reddit.com", "reddit.com", true},
        EntryCase{"..reddit.com", "notreddit.com", false},
        // An entry typed in its own letters blocks the browsers' punycode host and its subdomains.
        EntryCase{"bücher.de", "xn--bcher-kva.de", true}, EntryCase{"bücher.de", "shop.xn--bcher-kva.de", true},
        EntryCase{"www.Bücher.de", "www.xn--bcher-kva.de", true}, EntryCase{"bücher.de", "xn--bcher-kva.de.", true},
        EntryCase{"bücher.de", "bucher.de", false}, EntryCase{"xn--bcher-kva.de", "bücher.de", true}));

TEST(HostMatchingRule, AStoredPublicSuffixStaysOutOfTheRulesAndIsLoggedOnceByName) {
    test::LogCapture log;
    const BlockedHostMatcher first({QStringLiteral("www.reddit.com"), QStringLiteral("co.uk"),
                                    QStringLiteral(".reddit.com"), QStringLiteral("youtube.com."),
                                    QStringLiteral("*.")},
                                   QString());
    EXPECT_EQ(first.sites(), (QStringList{QStringLiteral("reddit.com"), QStringLiteral("youtube.com")}))
        << "each site once, in order, the suffix left out";
    const BlockedHostMatcher again({QStringLiteral("co.uk")}, QString());
    EXPECT_TRUE(again.sites().isEmpty());
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                               "⚠️ Not blocking \"co.uk\": it is a public suffix that many sites share")});
}

TEST(HostMatchingRule, SiteKeyDropsWhatNamesTheSameSite) {
    for (const auto &[text, key] :
         std::initializer_list<std::pair<const char *, const char *>>{{"www.x.com", "x.com"},
                                                                      {".x.com", "x.com"},
                                                                      {"*.x.com", "x.com"},
                                                                      {"x.com.", "x.com"},
                                                                      {"x.com..", "x.com"},
                                                                      {"*.www.x.com.", "x.com"},
                                                                      {"www.www.x.com", "www.x.com"},
                                                                      {"WWW.x.com", "WWW.x.com"},
                                                                      {"www.", ""},
                                                                      {"*.", ""},
                                                                      {"..x.com", "x.com"},
                                                                      {"*..x.com", "x.com"},
                                                                      {"*.*.x.com..", "x.com"},
                                                                      {"bücher.de", "xn--bcher-kva.de"},
                                                                      {"*.www.Bücher.DE.", "xn--bcher-kva.de"},
                                                                      // IDNA's other full stops are dots.
                                                                      {"bücher.de\u3002", "xn--bcher-kva.de"},
                                                                      {"bücher\uFF0Ede\uFF0E", "xn--bcher-kva.de"},
                                                                      {"bücher.de\uFF61\u3002", "xn--bcher-kva.de"},
                                                                      {"*\u3002www\uFF61bücher.de", "xn--bcher-kva.de"},
                                                                      {"x\u3002com\u3002", "x.com"},
                                                                      {"www\u3002", ""},
                                                                      {"", ""}})
        EXPECT_EQ(BlockedHostMatcher::siteKey(QString::fromUtf8(text)), QString::fromUtf8(key)) << text;
}

TEST(HostMatchingRule, ABlockedVisitIsToldInTheLettersOfItsEntry) {
    const BlockedHostMatcher matcher({QStringLiteral("*.Bücher.de"), QStringLiteral("bücher.de"),
                                      QStringLiteral("xn--mnchen-3ya.de"), QStringLiteral("reddit.com.")},
                                     QString());
    EXPECT_EQ(matcher.sites(), (QStringList{QStringLiteral("xn--bcher-kva.de"), QStringLiteral("xn--mnchen-3ya.de"),
                                            QStringLiteral("reddit.com")}))
        << "the browsers' rules take the ASCII form, each site once";
    for (const auto &[url, name] : std::initializer_list<std::pair<const char *, const char *>>{
             {"https://xn--bcher-kva.de/", "Bücher.de"},
             {"https://www.shop.xn--bcher-kva.de/kasse", "shop.Bücher.de"},
             {"https://xn--caf-dma.xn--bcher-kva.de/", "café.Bücher.de"},
             {"https://xn--mnchen-3ya.de/", "xn--mnchen-3ya.de"},
             {"https://old.reddit.com/r/x", "old.reddit.com"}}) {
        const QString text = QString::fromUtf8(url);
        const std::optional<QString> host = BlockedHostMatcher::hostForMatching(text);
        ASSERT_TRUE(host.has_value()) << url;
        EXPECT_EQ(matcher.blockedName(text, *host), QString::fromUtf8(name)) << url;
    }
    EXPECT_EQ(matcher.blockedName(QStringLiteral("https://bucher.de/"), QStringLiteral("bucher.de")), std::nullopt);
    // A full stop IDNA reads as a dot, written behind, is dropped from the name too.
    const BlockedHostMatcher ideographic({QString::fromUtf8("bücher.de\u3002")}, QString());
    EXPECT_EQ(ideographic.blockedName(QStringLiteral("https://shop.xn--bcher-kva.de/"),
                                      QStringLiteral("shop.xn--bcher-kva.de")),
              QString::fromUtf8("shop.bücher.de"));
}

TEST(HostMatchingRule, OnlyEntriesThatBlockSomethingAreCounted) {
    const QStringList stored{QStringLiteral("reddit.com"), QStringLiteral("com"),       QStringLiteral("*.co.uk."),
                             QStringLiteral("github.io"),  QStringLiteral("bücher.de"), QStringLiteral("reddit.com"),
                             QStringLiteral("*."),         QStringLiteral("www.com")};
    EXPECT_EQ(BlockedHostMatcher::appliedCount(stored), 4) << "repeats count as listed; suffixes and blanks do not";
    EXPECT_FALSE(BlockedHostMatcher::isApplied(QStringLiteral("com")));
    EXPECT_TRUE(BlockedHostMatcher::isApplied(QStringLiteral("blogspot.com")));
}

TEST(HostMatchingRule, AListNamesASiteInAnyOfItsSpellings) {
    const QStringList listed{QStringLiteral("xn--bcher-kva.de"), QStringLiteral("reddit.com"), QStringLiteral("*."),
                             QStringLiteral("YouTube.com")};
    for (const auto &[entry, lists] : std::initializer_list<std::pair<const char *, bool>>{{"bücher.de", true},
                                                                                           {"Bücher.de", true},
                                                                                           {"www.bücher.de。", true},
                                                                                           {"shop.bücher.de", false},
                                                                                           {"www.reddit.com", true},
                                                                                           {"reddit.com.", true},
                                                                                           {"old.reddit.com", false},
                                                                                           {"*.", true},
                                                                                           {"www.", false},
                                                                                           {"youtube.com", false},
                                                                                           {"YouTube.com", true}})
        EXPECT_EQ(BlockedHostMatcher::listsSite(listed, QString::fromUtf8(entry)), lists) << entry;
    EXPECT_FALSE(BlockedHostMatcher::listsSite({}, QStringLiteral("a.com")));
}

TEST(HostMatchingRule, NoDomainsBlockNothing) {
    const BlockedHostMatcher matcher({}, QStringLiteral("https://example.com/"));
    EXPECT_FALSE(matcher.isBlockedHost(QStringLiteral("https://news.com/"), QStringLiteral("news.com")));
    EXPECT_EQ(BlockedHostMatcher::landingPrefix(QStringLiteral("https://a.b/c?d?e")), QStringLiteral("https://a.b/c"));
}

} // namespace
} // namespace halvane

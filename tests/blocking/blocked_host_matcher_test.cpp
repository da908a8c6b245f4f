#include "blocking/blocked_host_matcher.h"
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
        // A blocked "www." domain never catches exactly that host (the tab loses its prefix), only subdomains.
        MatchCase{"https://www.blocked.org/", "blocked.org", false},
        MatchCase{"https://a.www.blocked.org/", "a.www.blocked.org", true},
        // Case-sensitive throughout: an upper-case prefix stays, an upper-case domain is not covered.
        MatchCase{"https://WWW.example.com/", "WWW.example.com", true},
        MatchCase{"https://Www.blocked.org/", "Www.blocked.org", false},
        MatchCase{"https://EXAMPLE.COM/", "EXAMPLE.COM", false},
        // Punycode hosts stay as written, never turned into Unicode: a blocked punycode domain catches its own tabs.
        MatchCase{"https://xn--bcher-kva.de/", "xn--bcher-kva.de", true},
        MatchCase{"https://www.shop.xn--bcher-kva.de/kasse", "shop.xn--bcher-kva.de", true},
        MatchCase{"https://xn--80ak6aa92e.com/", "xn--80ak6aa92e.com", false},
        MatchCase{"https://bücher.de/", "bücher.de", false},
        // The landing prefix (before "?") protects any URL starting with it, whatever its host.
        MatchCase{"https://focus.example.com/landing?from=halvane", "focus.example.com", false},
        MatchCase{"https://focus.example.com/landing-two", "focus.example.com", false},
        MatchCase{"https://focus.example.com/other", "focus.example.com", true},
        // No host: skipped.
        MatchCase{"about:blank", std::nullopt, false}, MatchCase{"file:///etc/hosts", std::nullopt, false},
        MatchCase{"not a url", std::nullopt, false}, MatchCase{"", std::nullopt, false},
        MatchCase{"https://www./", std::nullopt, false}, MatchCase{"chrome://newtab/", "newtab", false},
        MatchCase{"http://[::1]:8080/x", "::1", false}));

TEST(HostMatchingRule, NoDomainsBlockNothing) {
    const BlockedHostMatcher matcher({}, QStringLiteral("https://example.com/"));
    EXPECT_FALSE(matcher.isBlockedHost(QStringLiteral("https://news.com/"), QStringLiteral("news.com")));
    EXPECT_EQ(BlockedHostMatcher::landingPrefix(QStringLiteral("https://a.b/c?d?e")), QStringLiteral("https://a.b/c"));
}

} // namespace
} // namespace halvane

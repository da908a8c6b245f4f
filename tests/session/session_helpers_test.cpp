/*
 * Checks the small shared helpers of a session. These are duration text, cleaning of typed names
 * and domains, refusal of a domain that is only a public suffix, the default anchor chain, the
 * fallback list of blocked domains and the depth display names.
 */
#include "session/anchor_chain.h"
#include "session/depth_level.h"
#include "session/dive_mode.h"
#include "session/session_summary.h"
#include "session/typed_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace halvane;

TEST(FormattedDuration, WholeSecondsInTheThreeForms) {
    // Under a minute gives "Ns", under an hour "Mm Ss", and above that "Hh Mm". Fractions are cut,
    // so 3599.999 stays 59m 59s, and 90000 gives 25h rather than rolling into days.
    const QList<QPair<double, QString>> cases{
        {0, "0s"},       {59.9, "59s"},   {60, "1m 0s"},     {125, "2m 5s"},        {3599, "59m 59s"},
        {3600, "1h 0m"}, {3661, "1h 1m"}, {90000, "25h 0m"}, {3599.999, "59m 59s"}, {45, "45s"},
    };
    for (const auto &[seconds, text] : cases) {
        EXPECT_EQ(formattedDuration(seconds), text) << seconds;
        SessionSummary summary;
        summary.duration = seconds;
        // A summary's own formattedDuration must give the same text as the free function.
        EXPECT_EQ(summary.formattedDuration(), text) << seconds;
    }
}

TEST(FormattedDuration, NegativeNotANumberAndInfiniteReadZeroSeconds) {
    for (double bad : {-1.0, -59.0, -3600.0, -0.5, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(formattedDuration(bad), QStringLiteral("0s")) << bad;
    // Beyond a 64-bit count of seconds the conversion still does not fail.
    EXPECT_TRUE(formattedDuration(1e300).endsWith(QLatin1Char('m')));
}

TEST(TypedText, NamesLoseOnlySpacesAndTabsAtTheEnds) {
    EXPECT_EQ(typed::name(QStringLiteral(" \tDeep work\t ")), QStringLiteral("Deep work"));
    // Newlines are not trimmed; only spaces and tabs at the ends are.
    EXPECT_EQ(typed::name(QStringLiteral("\nWork\n")), QStringLiteral("\nWork\n"));
    // A name made only of spaces becomes empty.
    EXPECT_EQ(typed::name(QStringLiteral("   ")), QString());
}

TEST(TypedText, DomainsBecomeTheBareLowerCaseHost) {
    const QList<QPair<QString, QString>> cases{
        {"youtube.com", "youtube.com"},
        {"  YouTube.COM\t", "youtube.com"},
        {"https://YouTube.com/watch?v=1", "youtube.com"},
        {"http://news.ycombinator.com:8080/item", "news.ycombinator.com"},
        {"reddit.com.", "reddit.com"},
        {"x.com/home#top", "x.com"},
        {"user@mail.example.org", "mail.example.org"},
        {"ftp://[::1]:21/", "[::1]"},
        {"https://", ""},
        {"  ", ""},
        // A leading "." or "*." means the site, as the entry already does; "www." stays as typed.
        {".reddit.com", "reddit.com"},
        {"*.reddit.com", "reddit.com"},
        {" *.Reddit.com. ", "reddit.com"},
        {"https://*.reddit.com:443/r", "reddit.com"},
        {"..*.reddit.com", "reddit.com"},
        {"www.reddit.com", "www.reddit.com"},
        {"*.", ""},
    };
    for (const auto &[typedText, host] : cases)
        EXPECT_EQ(typed::domain(typedText), host) << typedText.toStdString();
}

TEST(TypedText, APublicSuffixIsRefusedWithTheReasonAndASiteIsNot) {
    const QList<QPair<QString, QString>> refused{
        {"com", "\u201Ccom\u201D is an ending many sites share, not one site. Add a site such as example.com."},
        {"co.uk", "\u201Cco.uk\u201D is an ending many sites share, not one site. Add a site such as example.co.uk."},
        {"рф", "\u201Cрф\u201D is an ending many sites share, not one site. Add a site such as example.рф."},
        {"xn--p1ai", "\u201Cxn--p1ai\u201D is an ending many sites share, not one site. Add a site such as example.xn--p1ai."},
        {"www.com", "\u201Ccom\u201D is an ending many sites share, not one site. Add a site such as example.com."},
    };
    for (const auto &[domain, reason] : refused)
        EXPECT_EQ(typed::siteRefusal(domain), reason) << domain.toStdString();
    // Sites below a public ending are accepted, and so are github.io and blogspot.com themselves,
    // localhost, an IP address and empty text; each gives an empty reason.
    for (const char *site : {"reddit.com", "bbc.co.uk", "someone.github.io", "github.io", "blogspot.com", "bücher.de",
                             "localhost", "127.0.0.1", "www.x.com", ""})
        EXPECT_EQ(typed::siteRefusal(QString::fromUtf8(site)), QString()) << site;
}

TEST(SharedValues, DefaultChainFallbackSitesAndDepthNames) {
    const AnchorChain chain = defaultAnchorChain(QStringLiteral("Ship it"));
    EXPECT_EQ(chain.anchor, QStringLiteral("Ship it"));
    EXPECT_EQ(chain.overallDepth, 3);
    EXPECT_EQ(chain.loopPoint, 2);
    EXPECT_EQ(chain.surfaceAfterMinutes, 25);
    EXPECT_EQ(chain.currentStepIndex, 0);
    ASSERT_EQ(chain.steps.size(), 4);
    EXPECT_EQ(chain.steps[0], (AnchorStep{"Take a deep breath and read your anchor", 1, 1, "Center yourself"}));
    EXPECT_EQ(chain.steps[3], (AnchorStep{"Continue with the next natural step", 3, 3, "You're making progress"}));
    // An empty anchor is kept as given.
    EXPECT_EQ(defaultAnchorChain(QString()).anchor, QString());

    EXPECT_EQ(fallbackBlockedDomains().size(), 7);
    QStringList unique = fallbackBlockedDomains();
    // removeDuplicates returns the number it removed, so 0 shows the seven fallback domains are
    // distinct.
    EXPECT_EQ(unique.removeDuplicates(), 0);
    EXPECT_EQ(DiveMode::quickDip().blockedDomains, fallbackBlockedDomains());
    // Each fallback domain is already in the form typed::domain produces, so it matches entries
    // cleaned the same way.
    for (const QString &domain : fallbackBlockedDomains())
        EXPECT_EQ(typed::domain(domain), domain);

    EXPECT_EQ(displayName(DepthLevel::surface), QStringLiteral("Surface"));
    EXPECT_EQ(displayName(DepthLevel::shallow), QStringLiteral("Shallow"));
    EXPECT_EQ(displayName(DepthLevel::abyss), QStringLiteral("Abyss"));
}

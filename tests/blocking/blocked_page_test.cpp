/*
 * Tests BlockedPage's HTML and HTTP output by matching exact markup fragments and counts. The
 * blocked page shows attempt lines that depend on today's and total counts, and a fresh state
 * gives its default text. The drift page replaces it only while drifting with a current step, and
 * it fills depth dots from the step's depth. Every outside string is HTML-escaped. httpResponse
 * and answer build exact response heads, with Content-Length counted in UTF-8 bytes.
 */
#include "blocking/blocked_page.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

// Cuts the stats block from its opening div through the first closing div after it. The stats div
// holds only spans, so that closing tag is its own, and the +6 is the length of "</div>", which
// keeps the tag in the result.
QString statsOf(const QString &page) {
    const qsizetype start = page.indexOf(QStringLiteral("<div class=\"stats\">"));
    return page.mid(start, page.indexOf(QStringLiteral("</div>"), start) - start + 6);
}

TEST(BlockedPage, AttemptLinesFollowTheCounts) {
    struct Case {
        qint64 today, total;
        const char *stats;
    };
    // Today's line reads "First attempt today" for 0 or 1 and "Attempt #N today" from 2 up. The
    // total line appears only for totals above 1, whatever today's count is. For example, 12/2
    // shows both lines.
    const Case cases[] = {
        {0, 0, "<div class=\"stats\"><span class=\"highlight\">First attempt today</span></div>"},
        {1, 1, "<div class=\"stats\"><span class=\"highlight\">First attempt today</span></div>"},
        {2, 0, "<div class=\"stats\"><span class=\"highlight\">Attempt #2 today</span></div>"},
        {1, 7,
         "<div class=\"stats\"><span class=\"highlight\">First attempt today</span><span>7 total "
         "attempts</span></div>"},
        {12, 2,
         "<div class=\"stats\"><span class=\"highlight\">Attempt #12 today</span><span>2 total attempts</span></div>"},
    };
    for (const Case &c : cases) {
        BlockedPageState state;
        state.todayAttempts = c.today;
        state.attemptCount = c.total;
        // The streamed counts name the failing row of the table.
        EXPECT_EQ(statsOf(BlockedPage::blockedPage(state)), QString::fromUtf8(c.stats)) << c.today << "/" << c.total;
    }
}

TEST(BlockedPage, FreshStateShowsTheDefaults) {
    // A default state is not drifting and has an empty blocked domain, which gives an empty domain
    // paragraph, the "Focus" anchor and seven bubbles.
    const QString page = BlockedPage::page(BlockedPageState{});
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">")));
    EXPECT_TRUE(page.contains(QStringLiteral("<title>Stay Focused - Halvane</title>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p class=\"blocked-domain\"></p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<div class=\"anchor\">Focus</div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("onclick=\"window.history.back()\">← Return to Depths</button>")));
    EXPECT_EQ(page.count(QStringLiteral("<div class=\"bubble\"></div>")), 7);
}

TEST(DriftPage, DepthFillsUpToFiveDots) {
    // Folds the two counts into one number: filled dots times ten plus unfilled ones. Depth 3
    // gives 3 filled and 2 empty, so 32. The unfilled pattern includes the closing quote, so
    // filled dots are not counted twice.
    const auto dots = [](qint64 depth) {
        const QString page = BlockedPage::driftPage(AnchorStep{QStringLiteral("s"), 3, depth, QStringLiteral("e")}, {});
        return page.count(QStringLiteral("depth-dot filled")) * 10 + page.count(QStringLiteral("class=\"depth-dot\""));
    };
    // Depth is clamped to 0..5: -2 shows five empty dots (5) and 9 shows five filled ones (50).
    EXPECT_EQ(dots(-2), 5);
    EXPECT_EQ(dots(0), 5);
    EXPECT_EQ(dots(3), 32);
    EXPECT_EQ(dots(5), 50);
    EXPECT_EQ(dots(9), 50);
}

TEST(DriftPage, ServedOnlyWhileDriftingWithAStep) {
    BlockedPageState state;
    state.isDrifting = true;
    // Drifting without a current step still gives the page with the "You're in Deep Focus" text,
    // not the drift page.
    EXPECT_TRUE(BlockedPage::page(state).contains(QStringLiteral("You're in Deep Focus")));
    state.currentStep = AnchorStep{QStringLiteral("Outline section 2"), 15, 2, QStringLiteral("Small steps")};
    state.currentAnchor = QStringLiteral("Thesis");
    const QString page = BlockedPage::page(state);
    EXPECT_TRUE(page.contains(QStringLiteral("<title>Depth Guide - Halvane</title>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p class=\"step-description\">Outline section 2</p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<span class=\"time-estimate\">~15 min</span>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p class=\"encouragement\">\"Small steps\"</p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p class=\"anchor-reminder\">Anchor: <strong>Thesis</strong></p>")));
    // The drift page has six bubbles, against the blocked page's seven.
    EXPECT_EQ(page.count(QStringLiteral("<div class=\"bubble\"></div>")), 6);
    state.isDrifting = false;
    EXPECT_TRUE(BlockedPage::page(state).contains(QStringLiteral("<title>Stay Focused - Halvane</title>")));
}

TEST(PageEscaping, EveryOutsideTextShowsAsTyped) {
    // All five special characters are escaped, and an existing entity's ampersand is escaped
    // again: "&amp;" becomes "&amp;amp;", so text shows exactly as typed.
    EXPECT_EQ(BlockedPage::escapeHTML(QStringLiteral(R"(<b>Tom & Jerry's "x"</b> &amp;)")),
              QStringLiteral("&lt;b&gt;Tom &amp; Jerry&#39;s &quot;x&quot;&lt;/b&gt; &amp;amp;"));

    const QString hostile = QStringLiteral("<script>alert('x')</script>");
    BlockedPageState state;
    state.currentAnchor = hostile;
    state.blockedDomain = hostile;
    state.isDrifting = true;
    // The blocked page is built before the step is set; the drift page is built after, with the
    // hostile text in the step's description and encouragement as well.
    const QString blocked = BlockedPage::blockedPage(state);
    state.currentStep = AnchorStep{hostile, 1, 1, hostile};
    const QString drift = BlockedPage::page(state);
    for (const QString &page : {blocked, drift}) {
        EXPECT_FALSE(page.contains(QStringLiteral("<script")));
        EXPECT_TRUE(page.contains(QStringLiteral("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;")));
    }
    // The drift page shows the escaped script exactly three times, which fixes how many of the set
    // fields it prints.
    EXPECT_EQ(drift.count(QStringLiteral("&lt;script&gt;")), 3);
}

TEST(HttpResponse, HeadIsExactAndLengthCountsBytes) {
    const QString page = BlockedPage::page(BlockedPageState{});
    const QByteArray response = BlockedPage::httpResponse(page);
    const QByteArray body = page.toUtf8();
    // The default page holds multi-byte characters, so its UTF-8 size is larger than its QString
    // length; a Content-Length taken from the QString would be too short.
    EXPECT_GT(body.size(), page.size()) << "the emoji and arrow take several bytes";
    EXPECT_EQ(response, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                            QByteArray::number(body.size()) +
                            "\r\nConnection: close\r\nCache-Control: no-cache\r\n\r\n" + body);
    // A plain GET gets the same bytes as httpResponse of the page for that state.
    EXPECT_EQ(BlockedPage::answer("GET / HTTP/1.1\r\nHost: localhost:8080\r\n\r\n", BlockedPageState{}, 8080),
              response);
    // Bytes that are no HTTP request get a 403. The 10 in its Content-Length is the length of
    // "Forbidden\n", not of the 10-byte input.
    EXPECT_EQ(BlockedPage::answer(QByteArray("\x00\xff garbage", 10), BlockedPageState{}, 8080),
              "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 10\r\n"
              "Connection: close\r\nCache-Control: no-cache\r\n\r\nForbidden\n");
    // Empty input gets an empty reply, not a 403.
    EXPECT_TRUE(BlockedPage::answer({}, BlockedPageState{}, 8080).isEmpty());
}

} // namespace
} // namespace halvane

/*
 * Tests the analyzer that posts a task and a list of apps to the proxy function with the session's
 * bearer token, then turns the answer into a result or into an error kept in lastError and written
 * to the log. Each request goes to a scripted HTTP server owned by BackendFixture, whose queued
 * responses are served in order and whose received requests can be read back. The Analysis helper
 * signs in, runs one analysis to its callback and checks that isAnalyzing has dropped again. The
 * last tests use the result type alone: JSON round trips, expanding named website groups into
 * domains, and building an anchor chain with its four-step fallback.
 */
#include "backend/ai_task_analyzer.h"
#include "backend_fixture.h"
#include "session/anchor_chain.h"
#include "session/website_grouping.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Response = ScriptedHttpServer::Response;
using Options = BackendFixture::Options;
using Result = AITaskAnalyzer::AnalysisResult;

namespace {

// Holds the four members a result needs. Success tests answer with it, failure tests remove or
// spoil one member, and the round-trip test expects toJson of a result without optional members to
// equal it exactly.
QJsonObject minimalResult() {
    return QJsonObject{{QStringLiteral("allowedApps"), QJsonArray{QStringLiteral("com.microsoft.VSCode")}},
                       {QStringLiteral("blockedDomains"), QJsonArray{QStringLiteral("reddit.com")}},
                       {QStringLiteral("suggestedDuration"), 25},
                       {QStringLiteral("reasoning"), QStringLiteral("Coding needs the editor")}};
}

// Builds one anchorChain entry with all four members the parser requires; dropping any of them, as
// the parse test does with "encouragement", makes the whole answer fail to parse.
QJsonObject step(const char *text, int minutes, int depth, const char *encouragement) {
    return QJsonObject{{QStringLiteral("step"), QLatin1String(text)},
                       {QStringLiteral("minutes"), minutes},
                       {QStringLiteral("depth"), depth},
                       {QStringLiteral("encouragement"), QLatin1String(encouragement)}};
}

// Sent in this order in every request unless a test passes its own list; the request test checks
// that order and that name, bundleID and category each reach the body.
const QList<InstalledApp> apps = {
    InstalledApp::make(QStringLiteral("com.microsoft.VSCode"), QStringLiteral("Visual Studio Code"),
                       QStringLiteral("coding")),
    InstalledApp::make(QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack"),
                       QStringLiteral("communication")),
};

// A signed-in account over the scripted server, and one analysis run to its end.
struct Analysis {
    // The stored session gives the analyzer a token, which reaches the request as "Bearer
    // stored-access". The 2000 ms request timeout is well under run's 8000 ms wait, so a stalled
    // request ends in a failed callback before the wait gives up.
    Analysis() : f(BackendFixture::withStoredSession(3600)), analyzer(*f.auth) { analyzer.setTimeout(2000); }

    // Returns the result handed to the callback, or nullopt on failure; the expectations inside do
    // not abort, so a timed-out wait still returns whatever the callback set.
    std::optional<Result> run(const QString &task = QStringLiteral("Fix the login bug"),
                              const QList<InstalledApp> &list = apps) {
        bool finished = false;
        std::optional<Result> result;
        analyzer.analyzeTask(task, list, [&](std::optional<Result> r) {
            result = std::move(r);
            finished = true;
        });
        // qWaitFor keeps the event loop turning, which the network reply and the callback both
        // need to arrive.
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 8000));
        EXPECT_FALSE(analyzer.isAnalyzing());
        return result;
    }

    BackendFixture f;
    AITaskAnalyzer analyzer;
};

} // namespace

// No stored session here, so the analyzer answers without a request: the callback gets nullopt and
// the server sees nothing. isAnalyzingChanged still fires twice, on and then off, so listeners see
// a full start and end.
TEST(AITaskAnalyzer, SignedOutSendsNothingAndAsksToSignIn) {
    BackendFixture f;
    AITaskAnalyzer analyzer(*f.auth);
    QSignalSpy analyzing(&analyzer, &AITaskAnalyzer::isAnalyzingChanged);
    bool finished = false;
    analyzer.analyzeTask(QStringLiteral("task"), apps, [&](std::optional<Result> r) {
        EXPECT_FALSE(r);
        finished = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    EXPECT_EQ(analyzer.lastError(), QStringLiteral("Not authenticated. Please sign in."));
    EXPECT_TRUE(f.log.contains(QStringLiteral("❌ No access token available")));
    EXPECT_EQ(analyzing.count(), 2);
    EXPECT_FALSE(analyzer.isAnalyzing());
    EXPECT_TRUE(f.server.requests().isEmpty());
}

// The task goes out exactly as given, blanks included, and the apps keep their list order. An
// empty list still sends "apps" as an empty array rather than leaving the member out.
TEST(AITaskAnalyzer, SendsTheTaskUntrimmedAndTheAppsInOrderWithTheBearerToken) {
    Analysis a;
    a.f.server.enqueue(Response::json(200, minimalResult()));
    ASSERT_TRUE(a.run(QStringLiteral("  Fix the login bug ")));
    const auto &request = a.f.server.requests().constLast();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.path, QStringLiteral("/functions/v1/ai-proxy"));
    EXPECT_EQ(a.analyzer.endpoint(), a.f.server.url().toString() + QStringLiteral("/functions/v1/ai-proxy"));
    EXPECT_EQ(request.header("authorization"), QByteArray("Bearer stored-access"));
    EXPECT_EQ(request.header("content-type"), QByteArray("application/json"));
    EXPECT_FALSE(request.hasHeader("apikey")); // the function call carries the bearer token alone
    const QJsonObject body = request.json();
    EXPECT_EQ(body.value(QStringLiteral("task")).toString(), QStringLiteral("  Fix the login bug "));
    const QJsonArray sent = body.value(QStringLiteral("apps")).toArray();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].toObject(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("Visual Studio Code")},
                                               {QStringLiteral("bundleID"), QStringLiteral("com.microsoft.VSCode")},
                                               {QStringLiteral("category"), QStringLiteral("coding")}}));
    EXPECT_EQ(sent[1].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Slack"));

    a.f.server.enqueue(Response::json(200, minimalResult()));
    ASSERT_TRUE(a.run(QStringLiteral("t"), {}));
    EXPECT_TRUE(a.f.server.requests().constLast().json().value(QStringLiteral("apps")).isArray());
    EXPECT_TRUE(a.f.server.requests().constLast().json().value(QStringLiteral("apps")).toArray().isEmpty());
}

// The 500 answer first leaves an error behind, so the second analysis can show that starting
// clears it at once, before the server answers.
TEST(AITaskAnalyzer, SuccessClearsTheLastErrorLogsTheSummaryAndNeverTheToken) {
    Analysis a;
    a.f.server.enqueue(Response::text(500, "down"));
    EXPECT_FALSE(a.run());
    ASSERT_EQ(a.analyzer.lastError(), QStringLiteral("API error (500): down"));

    // The error of the last analysis goes as the next one starts, before any answer.
    a.f.server.enqueue(Response::json(200, minimalResult()));
    bool finished = false;
    std::optional<Result> result;
    a.analyzer.analyzeTask(QStringLiteral("Fix the login bug"), apps, [&](std::optional<Result> r) {
        result = std::move(r);
        finished = true;
    });
    // Checked straight after analyzeTask returns, with no event processing yet, so the clearing
    // and the busy flag happen synchronously.
    EXPECT_EQ(a.analyzer.lastError(), std::nullopt);
    EXPECT_TRUE(a.analyzer.isAnalyzing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 8000));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->suggestedDuration, 25);
    EXPECT_FALSE(a.analyzer.lastError());
    const QStringList expected = {QStringLiteral("✅ AI Analysis complete:"), QStringLiteral("   Allowed: 1 apps"),
                                  QStringLiteral("   Blocked domains: 1"),
                                  QStringLiteral("   Reasoning: Coding needs the editor")};
    // The summary is the last four log lines; the next check scans every line so the bearer token
    // never shows up anywhere in the log.
    EXPECT_EQ(a.f.log.lines().mid(a.f.log.lines().size() - 4), expected);
    EXPECT_FALSE(a.f.log.anyContains(QStringLiteral("stored-access")));
}

// Only status 200 counts as success: 201 and 204 fail too. The body text becomes the error text, a
// JSON body is quoted raw, and a body that can't be read as text gives "Unknown error". One
// Analysis serves all cases, so each case also shows the new error replacing the previous one.
TEST(AITaskAnalyzer, EveryStatusButExactly200IsAnApiError) {
    struct Case {
        Response response;
        QString error;
        QString logLine;
    };
    const QList<Case> cases = {
        {Response::text(201, "created"), QStringLiteral("API error (201): created"),
         QStringLiteral("❌ AI Proxy error: created")},
        {Response::text(204, {}), QStringLiteral("API error (204): "), QStringLiteral("❌ AI Proxy error: ")},
        {Response::json(401, QJsonObject{{QStringLiteral("msg"), QStringLiteral("Invalid JWT")}}),
         QStringLiteral("API error (401): {\"msg\":\"Invalid JWT\"}"),
         QStringLiteral("❌ AI Proxy error: {\"msg\":\"Invalid JWT\"}")},
        {Response::text(500, QByteArray("bad \xff\xfe bytes")), QStringLiteral("API error (500): Unknown error"),
         QStringLiteral("❌ AI Proxy error: Unknown error")},
    };
    Analysis a;
    for (const Case &c : cases) {
        a.f.server.enqueue(c.response);
        EXPECT_FALSE(a.run());
        EXPECT_EQ(a.analyzer.lastError(), c.error);
        EXPECT_EQ(a.f.log.lines().constLast(), c.logLine);
    }
}

// Each body fails for one reason: reasoning missing, suggestedDuration sent as text, one chain
// step lacking encouragement, a loopPoint of 1.5 rather than a whole number, an array at the top
// level, and JSON cut short. The log echoes the raw body after "Failed to parse: ".
TEST(AITaskAnalyzer, AnswersThatAreNotAValidResultFailToParse) {
    QJsonObject noReasoning = minimalResult();
    noReasoning.remove(QStringLiteral("reasoning"));
    QJsonObject durationAsText = minimalResult();
    durationAsText.insert(QStringLiteral("suggestedDuration"), QStringLiteral("25"));
    QJsonObject stepWithoutEncouragement = minimalResult();
    QJsonObject incomplete = step("Open the editor", 2, 1, "");
    incomplete.remove(QStringLiteral("encouragement"));
    stepWithoutEncouragement.insert(QStringLiteral("anchorChain"),
                                    QJsonArray{step("Read the issue", 1, 1, "Go"), incomplete});
    QJsonObject fractionalLoop = minimalResult();
    fractionalLoop.insert(QStringLiteral("loopPoint"), 1.5);

    const QList<QByteArray> bodies = {
        QJsonDocument(noReasoning).toJson(),
        QJsonDocument(durationAsText).toJson(),
        QJsonDocument(stepWithoutEncouragement).toJson(),
        QJsonDocument(fractionalLoop).toJson(),
        QByteArray("[1, 2, 3]"),
        QByteArray("{\"allowedApps\": ["),
    };
    Analysis a;
    for (const QByteArray &body : bodies) {
        a.f.server.enqueue(Response::text(200, body));
        EXPECT_FALSE(a.run()) << body.toStdString();
        EXPECT_EQ(a.analyzer.lastError(), QStringLiteral("Failed to parse analysis result"));
        EXPECT_EQ(a.f.log.lines().constLast(), QStringLiteral("❌ Failed to parse: ") + QString::fromUtf8(body));
    }
    // This body is not echoed; the log line carries the word Unknown in its place.
    a.f.server.enqueue(Response::text(200, QByteArray("\xff{")));
    EXPECT_FALSE(a.run());
    EXPECT_EQ(a.f.log.lines().constLast(), QStringLiteral("❌ Failed to parse: Unknown"));
}

TEST(AITaskAnalyzer, TransportFailuresAreNetworkErrors) {
    Analysis a;
    // The network layer resends once on a connection closed before any answer.
    a.f.server.enqueue(Response::drop());
    a.f.server.enqueue(Response::drop());
    EXPECT_FALSE(a.run());
    EXPECT_TRUE(a.analyzer.lastError()->startsWith(QStringLiteral("Network error: ")));
    EXPECT_TRUE(a.f.log.lines().constLast().startsWith(QStringLiteral("❌ Network error: ")));

    // The 4000 ms delay outlasts the 300 ms timeout set next, so the analyzer gives up and reports
    // the timeout text.
    Response slow = Response::json(200, minimalResult());
    slow.delayMs = 4000;
    a.f.server.enqueue(slow);
    a.analyzer.setTimeout(300);
    EXPECT_FALSE(a.run());
    EXPECT_EQ(a.analyzer.lastError(), QStringLiteral("Network error: The request timed out."));
}

// Builds its own client, since the fixture's server is listening; the probe listens on a free port
// and closes as its scope ends, so the connection is refused.
TEST(AITaskAnalyzer, UnreachableServerIsANetworkError) {
    // A port that was open a moment ago and is closed now: the connection is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    InMemorySecretStore secrets;
    secrets.set(QStringLiteral("session"),
                QJsonDocument(sessionJson(QStringLiteral("a"), QStringLiteral("r"), 2000000000)).toJson());
    ManualClock clock;
    ManualScheduler scheduler(clock);
    BackendClient client(
        BackendConfig{QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), QStringLiteral("k")}, secrets, clock,
        scheduler);
    AuthManager auth(client);
    AITaskAnalyzer analyzer(auth);
    LogCapture log;
    bool finished = false;
    analyzer.analyzeTask(QStringLiteral("t"), {}, [&](std::optional<Result> r) {
        EXPECT_FALSE(r);
        finished = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    EXPECT_TRUE(analyzer.lastError()->startsWith(QStringLiteral("Network error: ")));
    EXPECT_FALSE(analyzer.isAnalyzing());
}

// The result

TEST(AnalysisResult, OptionalMembersMayBeMissingOrNullAndRoundTrip) {
    // A null anchorChain or loopPoint reads as absent, and an unknown member such as "extra" is
    // ignored and not written back, so both inputs give back exactly minimalResult.
    QJsonObject withNulls = minimalResult();
    withNulls.insert(QStringLiteral("anchorChain"), QJsonValue::Null);
    withNulls.insert(QStringLiteral("loopPoint"), QJsonValue::Null);
    withNulls.insert(QStringLiteral("extra"), QStringLiteral("ignored"));
    for (const QJsonObject &json : {minimalResult(), withNulls}) {
        const std::optional<Result> result = Result::fromJson(json);
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->blockedWebsiteGroups);
        EXPECT_FALSE(result->anchorChain);
        EXPECT_FALSE(result->loopPoint);
        EXPECT_FALSE(result->surfaceAfterMinutes);
        EXPECT_EQ(result->toJson(), minimalResult());
    }
    // Every optional member set, loopPoint included at 0, must survive the round trip; zero is
    // kept as a value, not treated as missing.
    QJsonObject full = minimalResult();
    full.insert(QStringLiteral("blockedWebsiteGroups"), QJsonArray{QStringLiteral("social")});
    full.insert(QStringLiteral("anchorChain"), QJsonArray{step("a", 1, 2, "b")});
    full.insert(QStringLiteral("loopPoint"), 0);
    full.insert(QStringLiteral("surfaceAfterMinutes"), 40);
    EXPECT_EQ(Result::fromJson(full)->toJson(), full);
}

// Group names match in any letter case but exactly otherwise, and the combined list holds each
// domain once.
TEST(AnalysisResult, GroupsExpandInAnyLetterCaseAndEachDomainComesOnce) {
    Result result = *Result::fromJson(minimalResult());
    result.blockedDomains = {QStringLiteral("youtube.com"), QStringLiteral("example.org")};
    result.blockedWebsiteGroups = QStringList{QStringLiteral("VIDEO"), QStringLiteral("Social"),
                                              QStringLiteral("crypto"), QStringLiteral(" news")};
    const QStringList domains = result.allBlockedDomains();
    const QSet<QString> unique(domains.cbegin(), domains.cend());
    EXPECT_EQ(unique.size(), domains.size());
    // 2 own domains, minus youtube.com found again in video, plus 7 from video and 8 from social
    // gives 16; "crypto" names no built-in group and adds nothing.
    EXPECT_EQ(domains.size(), 2 - 1 + 7 + 8); // youtube.com is in the video group too
    EXPECT_TRUE(unique.contains(QStringLiteral("example.org")));
    EXPECT_FALSE(unique.contains(QStringLiteral("reddit.com"))); // " news" with a blank is no group

    // Sizes of the six built-in groups; twitch.tv sits in both video and gaming, which the dedup
    // above has to handle.
    const QList<QPair<QString, int>> counts = {{QStringLiteral("social"), 8}, {QStringLiteral("video"), 7},
                                               {QStringLiteral("news"), 8},   {QStringLiteral("shopping"), 7},
                                               {QStringLiteral("gaming"), 6}, {QStringLiteral("entertainment"), 5}};
    for (const auto &[name, count] : counts)
        EXPECT_EQ(AITaskAnalyzer::builtInGroupDomains(name).size(), count) << name.toStdString();
    EXPECT_TRUE(AITaskAnalyzer::builtInGroupDomains(QStringLiteral("video")).contains(QStringLiteral("twitch.tv")));
    EXPECT_TRUE(AITaskAnalyzer::builtInGroupDomains(QStringLiteral("gaming")).contains(QStringLiteral("twitch.tv")));
}

// For every predefined grouping, naming it in the analysis blocks exactly its domains, and the
// lowercased name gives the same domain list from the analyzer's own table.
TEST(AnalysisResult, GroupsTheAnalysisNamesShowAsActiveGroupingsAfterwards) {
    // One table: every built-in grouping the analysis names is wholly blocked, so its button shows as active.
    for (const WebsiteGrouping &grouping : WebsiteGrouping::predefined()) {
        Result result = *Result::fromJson(minimalResult());
        result.blockedDomains.clear();
        result.blockedWebsiteGroups = QStringList{grouping.name};
        const QStringList blocked = result.allBlockedDomains();
        EXPECT_TRUE(grouping.isActive(blocked)) << grouping.name.toStdString();
        EXPECT_EQ(QSet<QString>(blocked.cbegin(), blocked.cend()),
                  QSet<QString>(grouping.domains.cbegin(), grouping.domains.cend()))
            << grouping.name.toStdString();
        EXPECT_EQ(AITaskAnalyzer::builtInGroupDomains(grouping.name.toLower()), grouping.domains);
    }
    // "Video" and "Gaming" share their streaming host; naming both activates both.
    Result both = *Result::fromJson(minimalResult());
    both.blockedWebsiteGroups = QStringList{QStringLiteral("video"), QStringLiteral("gaming")};
    EXPECT_TRUE(WebsiteGrouping::video().isActive(both.allBlockedDomains()));
    EXPECT_TRUE(WebsiteGrouping::gaming().isActive(both.allBlockedDomains()));
}

// With no chain, or an empty one, the fallback wins entirely: the result's own loopPoint of 7 and
// surfaceAfterMinutes of 50 are ignored in favour of the default's 2 and 25.
TEST(AnalysisResult, ChainFollowsTheStepsOrFallsBackToFourFixedSteps) {
    QJsonObject withOwnValues = minimalResult();
    withOwnValues.insert(QStringLiteral("loopPoint"), 7);
    withOwnValues.insert(QStringLiteral("surfaceAfterMinutes"), 50);
    QJsonObject emptyChain = withOwnValues;
    emptyChain.insert(QStringLiteral("anchorChain"), QJsonArray{});
    for (const QJsonObject &json : {minimalResult(), withOwnValues, emptyChain}) {
        const AnchorChain chain = Result::fromJson(json)->makeAnchorChain(QStringLiteral("Write"));
        EXPECT_EQ(chain.anchor, QStringLiteral("Write"));
        EXPECT_EQ(chain, defaultAnchorChain(QStringLiteral("Write")));
        EXPECT_EQ(chain.steps, AITaskAnalyzer::fallbackSteps());
        ASSERT_EQ(chain.steps.size(), 4);
        EXPECT_EQ(chain.steps[2].description, QStringLiteral("Do the smallest possible action"));
        EXPECT_EQ(chain.overallDepth, 3);
        EXPECT_EQ(chain.loopPoint, 2);
        EXPECT_EQ(chain.surfaceAfterMinutes, 25);
        EXPECT_EQ(chain.currentStepIndex, 0);
    }

    // With steps given, overallDepth becomes 5, the largest of the depths 2, 5 and 1, while
    // loopPoint stays unset, surfaceAfterMinutes falls back to 25 and a step's -1 minutes passes
    // through unchanged.
    QJsonObject stepped = minimalResult();
    stepped.insert(QStringLiteral("anchorChain"),
                   QJsonArray{step("a", 1, 2, "x"), step("b", 3, 5, "y"), step("c", -1, 1, "z")});
    AnchorChain chain = Result::fromJson(stepped)->makeAnchorChain(QStringLiteral("Task"));
    EXPECT_EQ(chain.overallDepth, 5);
    EXPECT_FALSE(chain.loopPoint);
    EXPECT_EQ(chain.surfaceAfterMinutes, 25);
    ASSERT_EQ(chain.steps.size(), 3);
    EXPECT_EQ(chain.steps[2], (AnchorStep{QStringLiteral("c"), -1, 1, QStringLiteral("z")}));

    // Once the result gives loopPoint and surfaceAfterMinutes, the chain takes them as they are.
    stepped.insert(QStringLiteral("loopPoint"), 1);
    stepped.insert(QStringLiteral("surfaceAfterMinutes"), 45);
    chain = Result::fromJson(stepped)->makeAnchorChain(QStringLiteral("Task"));
    EXPECT_EQ(chain.loopPoint, 1);
    EXPECT_EQ(chain.surfaceAfterMinutes, 45);
}

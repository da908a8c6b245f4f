#include "blocking/blocked_page_server.h"
#include "blocking/chrome_controller.h"
#include "blocking/safari_controller.h"
#include "support/fake_browser_script_runner.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <gmock/gmock.h>

namespace halvane {
namespace {

using test::FakeBrowserScriptRunner;
using ::testing::ElementsAre;

const QString kLanding = QStringLiteral("https://landing.test/focus?from=halvane");

QString tabs(int n) {
    return QStringLiteral("https://docs.test/page%1").arg(n);
}

class TabControllers : public ::testing::Test {
protected:
    TabControllers() : scheduler(clock), server(scheduler) {
        chrome.onSiteBlocked = [this](const QString &host) { reported.append(QStringLiteral("chrome:") + host); };
        safari.onSiteBlocked = [this](const QString &host) { reported.append(QStringLiteral("safari:") + host); };
    }

    BrowserTabController::Dependencies deps() {
        PageStateSources sources;
        sources.totalAttempts = [this](const QString &key) { return totals.value(key, 0); };
        sources.todayAttempts = [this](const QString &target) { return today.value(target.toLower(), 0); };
        sources.isDrifting = [this]() { return drifting; };
        sources.currentStep = [this]() { return step; };
        return {browsers, browsers.workspace(), scheduler, server, sources, kLanding};
    }

    test::LogCapture log;
    test::ManualClock clock;
    test::ManualScheduler scheduler;
    BlockedPageServer server;
    FakeBrowserScriptRunner browsers;
    QHash<QString, qint64> totals, today;
    bool drifting = false;
    std::optional<AnchorStep> step;
    QStringList reported;
    ChromeController chrome{deps()};
    SafariController safari{deps()};
};

TEST_F(TabControllers, OnePollClosesExcessTabsThenRedirectsEveryBlockedTabInOrder) {
    browsers.chrome.running = true;
    QStringList front;
    for (int i = 1; i <= 13; ++i)
        front << tabs(i);
    front[1] = QStringLiteral("https://www.news.test/today");
    front[4] = QStringLiteral("https://live.news.test:8080/x?y=1");
    front[8] = QStringLiteral("https://video.test/watch");
    front[11] = QStringLiteral("https://video.test/closed-before-scan");
    const QStringList back{QStringLiteral("https://video.test/other-window"), tabs(99)};
    browsers.chrome.windows = {front, back};

    chrome.activate(10, {QStringLiteral("news.test"), QStringLiteral("video.test"), QStringLiteral("video.test")});

    EXPECT_THAT(log.lines(),
                ElementsAre(QStringLiteral("🌐 ChromeController activated. Tab limit: 10, Blocking 3 domains"),
                            QStringLiteral("📑 Closing 3 excess tabs (limit: 10)"),
                            QStringLiteral("🚫 Blocking tab 2: news.test"),
                            QStringLiteral("🚫 Blocking tab 5: live.news.test"),
                            QStringLiteral("🚫 Blocking tab 9: video.test")));
    EXPECT_THAT(browsers.scriptNames, ElementsAre("C1", "C3", "C2", "C4", "C4", "C4"));
    EXPECT_TRUE(browsers.unknownScripts.isEmpty());
    EXPECT_EQ(chrome.currentTabCount(), 13);
    ASSERT_EQ(browsers.chrome.windows.size(), 2);
    EXPECT_EQ(browsers.chrome.windows[0].size(), 10);
    EXPECT_EQ(browsers.chrome.windows[0][1], kLanding);
    EXPECT_EQ(browsers.chrome.windows[0][4], kLanding);
    EXPECT_EQ(browsers.chrome.windows[0][8], kLanding);
    EXPECT_EQ(browsers.chrome.windows[1], back) << "other windows are neither counted, closed nor scanned";
    EXPECT_EQ(chrome.blockedSites(), (QStringList{QStringLiteral("news.test"), QStringLiteral("live.news.test"),
                                                  QStringLiteral("video.test")}));
    EXPECT_EQ(chrome.blockedDomains().size(), 2);
}

TEST_F(TabControllers, EveryRedirectIsReportedAndWritesThePageStateWhileTheListStaysUnique) {
    ASSERT_TRUE((server.start(), server.isRunning()));
    browsers.chrome.running = true;
    browsers.chrome.windows = {{QStringLiteral("https://www.News.test/a")}};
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

    // The user goes back to the same site: printed, reported and counted again, listed once.
    browsers.chrome.windows[0][0] = QStringLiteral("https://News.test/b");
    drifting = false;
    step.reset();
    log.clear();
    scheduler.advance(BrowserTabController::kPollSeconds);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("🚫 Blocking tab 1: News.test")));
    EXPECT_THAT(reported, ElementsAre("chrome:News.test", "chrome:News.test"));
    EXPECT_EQ(chrome.blockedSites(), QStringList{QStringLiteral("News.test")});
    EXPECT_FALSE(server.isDrifting());
    EXPECT_EQ(server.currentStep(), std::nullopt);

    // A tab already on the landing page is left alone by later polls.
    scheduler.advance(BrowserTabController::kPollSeconds);
    EXPECT_EQ(reported.size(), 2);

    log.clear();
    chrome.deactivate();
    chrome.deactivate();
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("✅ ChromeController deactivated. Blocked 1 site visits.")));
    const int sent = static_cast<int>(browsers.scripts.size());
    scheduler.advance(30);
    EXPECT_EQ(browsers.scripts.size(), sent) << "no poll after deactivation";
    EXPECT_EQ(chrome.blockedSites(), QStringList{QStringLiteral("News.test")}) << "kept until the next activation";
}

TEST_F(TabControllers, AStoppedPageServerIsLeftAloneButTheTabIsStillRedirected) {
    browsers.safari.running = true;
    browsers.safari.windows = {{QStringLiteral("https://video.test/")}};
    safari.activate({QStringLiteral("video.test")});
    EXPECT_EQ(server.state(), BlockedPageState{});
    EXPECT_EQ(browsers.safari.windows[0][0], kLanding);
    EXPECT_THAT(reported, ElementsAre("safari:video.test"));
}

TEST_F(TabControllers, WithoutWindowsOrWhileTheBrowserIsClosedNothingHappens) {
    browsers.chrome.running = true;
    browsers.chrome.windows = {{tabs(1), tabs(2), tabs(3)}};
    chrome.activate(0, {QStringLiteral("news.test")});
    EXPECT_EQ(browsers.chrome.windows.size(), 0) << "a limit of 0 is not special: the front window's tabs all close";
    EXPECT_EQ(chrome.currentTabCount(), 3);

    scheduler.advance(BrowserTabController::kPollSeconds);
    EXPECT_EQ(chrome.currentTabCount(), 0);
    EXPECT_THAT(browsers.scriptNames, ElementsAre("C1", "C3", "C2", "C1", "C2"));

    browsers.chrome.running = false;
    browsers.scripts.clear();
    scheduler.advance(10 * BrowserTabController::kPollSeconds);
    EXPECT_TRUE(browsers.scripts.isEmpty()) << "nothing is sent to a browser that is not running";
    EXPECT_EQ(chrome.currentTabCount(), 0);
}

TEST_F(TabControllers, ActivatingTwiceKeepsTheFirstSettings) {
    chrome.activate(5, {QStringLiteral("a.test")});
    chrome.activate(7, {QStringLiteral("b.test"), QStringLiteral("c.test")});
    safari.activate({QStringLiteral("a.test")});
    safari.activate({QStringLiteral("b.test")});
    EXPECT_EQ(chrome.tabLimit(), 5);
    EXPECT_EQ(chrome.blockedDomains(), QSet<QString>{QStringLiteral("a.test")});
    EXPECT_EQ(safari.blockedDomains(), QSet<QString>{QStringLiteral("a.test")});
    EXPECT_THAT(log.lines(),
                ElementsAre(QStringLiteral("🌐 ChromeController activated. Tab limit: 5, Blocking 1 domains"),
                            QStringLiteral("🌐 SafariController activated. Blocking 1 domains")));
    EXPECT_EQ(scheduler.pendingCount(), 2);
    safari.deactivate();
    EXPECT_EQ(log.lines().size(), 2) << "Safari's deactivation prints nothing";
    EXPECT_EQ(scheduler.pendingCount(), 1);
}

TEST_F(TabControllers, SafariFindsEscapedURLsAndSendsTwinTabsAwayInOnePoll) {
    browsers.safari.running = true;
    const QString odd = QStringLiteral(R"(https://video.test/search?q="cats"\dogs)");
    const QString twin = QStringLiteral("https://www.video.test/same");
    browsers.safari.windows = {{tabs(1), odd}, {twin, tabs(2), twin}};
    safari.activate({QStringLiteral("video.test")});

    EXPECT_THAT(browsers.scriptNames, ElementsAre("S1", "S2", "S2", "S2"));
    EXPECT_TRUE(browsers.scripts[1].contains(
        QStringLiteral(R"(if URL of t is "https://video.test/search?q=\"cats\"\\dogs" then)")));
    EXPECT_TRUE(browsers.unknownScripts.isEmpty());
    EXPECT_EQ(browsers.safari.windows, (QList<QStringList>{{tabs(1), kLanding}, {kLanding, tabs(2), kLanding}}));
    EXPECT_EQ(log.lines().mid(1), (QStringList{QStringLiteral("🚫 Blocking Safari tab: video.test"),
                                               QStringLiteral("🚫 Blocking Safari tab: video.test"),
                                               QStringLiteral("🚫 Blocking Safari tab: video.test")}));
    EXPECT_EQ(reported.size(), 3);
    EXPECT_EQ(safari.blockedSites(), QStringList{QStringLiteral("video.test")});
}

TEST_F(TabControllers, ResultsOfAnotherShapeArePassedOverSilently) {
    browsers.chrome.running = true;
    browsers.chrome.windows = {{QStringLiteral("https://video.test/")}};
    browsers.intercept = [](const QString &source) -> std::optional<ScriptOutcome> {
        if (source.contains(QStringLiteral("return count of tabs")))
            return ScriptOutcome::success(ScriptValue::fromText(QStringLiteral("12")));
        if (source.contains(QStringLiteral("set end of urlList")))
            return ScriptOutcome::success(
                ScriptValue::fromList({ScriptValue::fromText(QStringLiteral("https://video.test/")), ScriptValue{}}));
        return std::nullopt;
    };
    chrome.activate(1, {QStringLiteral("video.test")});
    EXPECT_THAT(browsers.scriptNames, ElementsAre("C1", "C2"));
    EXPECT_EQ(chrome.currentTabCount(), 0);
    EXPECT_EQ(log.lines().size(), 1);
}

struct ErrorCase {
    std::optional<qint64> number;
    std::optional<const char *> message;
    const char *chromeLine; // empty: silent
    const char *safariLine;
};

std::ostream &operator<<(std::ostream &os, const ErrorCase &c) {
    return os << (c.number ? std::to_string(*c.number) : std::string("no number"));
}

class ScriptErrors : public TabControllers, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ScriptErrors, AreSilentOrReportedByNumber) {
    const ErrorCase &c = GetParam();
    const ScriptOutcome failure =
        ScriptOutcome::failure(c.number, c.message ? std::optional(QString::fromUtf8(*c.message)) : std::nullopt);
    browsers.chrome = {true, {{tabs(1)}}, failure};
    browsers.safari = {true, {{tabs(1)}}, failure};
    chrome.activate(10, {QStringLiteral("video.test")});
    safari.activate({QStringLiteral("video.test")});
    QStringList expected{QStringLiteral("🌐 ChromeController activated. Tab limit: 10, Blocking 1 domains")};
    if (*c.chromeLine)
        expected << QString::fromUtf8(c.chromeLine) << QString::fromUtf8(c.chromeLine);
    expected << QStringLiteral("🌐 SafariController activated. Blocking 1 domains");
    if (*c.safariLine)
        expected << QString::fromUtf8(c.safariLine);
    EXPECT_EQ(log.lines(), expected);
    EXPECT_TRUE(log.systemRecords().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptErrors,
    ::testing::Values(
        ErrorCase{-600, "Application isn’t running.", "", ""}, ErrorCase{-609, "Connection is invalid.", "", ""},
        ErrorCase{-1743, "Not authorized to send Apple events to Google Chrome.",
                  "❌ AppleScript error: {\n    NSAppleScriptErrorMessage = \"Not authorized to send Apple events to "
                  "Google Chrome.\";\n    NSAppleScriptErrorNumber = -1743;\n}",
                  "⚠️ Safari automation not authorized. User needs to grant permission in System Settings → Privacy "
                  "→ "
                  "Automation"},
        ErrorCase{-1728, "Can’t get window 1.",
                  "❌ AppleScript error: {\n    NSAppleScriptErrorMessage = \"Can’t get window 1.\";\n    "
                  "NSAppleScriptErrorNumber = -1728;\n}",
                  "❌ Safari AppleScript error -1728: Can’t get window 1."},
        ErrorCase{std::nullopt, std::nullopt, "❌ AppleScript error: {\n    \n}",
                  "❌ Safari AppleScript error 0: Unknown"}));

TEST_F(TabControllers, AScriptThatCannotBeMadeIsReportedWhereEachControllerSays) {
    browsers.chrome.running = browsers.safari.running = true;
    browsers.intercept = [](const QString &) { return std::optional(ScriptOutcome::notCreated()); };
    chrome.activate(10, {});
    safari.activate({});
    EXPECT_EQ(log.lines().count(QStringLiteral("❌ Failed to create AppleScript")), 2) << "Chrome's C1 and C2";
    ASSERT_EQ(log.systemRecords().size(), 1);
    const test::LogCapture::SystemRecord &record = log.systemRecords().front();
    EXPECT_EQ(record.subsystem, QStringLiteral("com.halvane.focus"));
    EXPECT_EQ(record.category, QStringLiteral("SafariController"));
    EXPECT_EQ(record.level, Log::Level::Error);
    EXPECT_EQ(record.text, QStringLiteral("❌ Failed to create AppleScript"));
}

TEST_F(TabControllers, ABrowserThatAnswersNoAppleEventsKeepsTheControllersQuiet) {
    // As on Linux: the browser runs but every script meets "application isn't running".
    browsers.chrome.running = browsers.safari.running = true;
    browsers.intercept = [](const QString &) { return std::optional(FakeBrowserScriptRunner::notRunning()); };
    chrome.activate(10, {QStringLiteral("video.test")});
    safari.activate({QStringLiteral("video.test")});
    scheduler.advance(60);
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_GT(browsers.scripts.size(), 40);
}

} // namespace
} // namespace halvane

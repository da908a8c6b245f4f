#include "platform/browser_bridge.h"
#include "support/fake_browser_extension.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <gmock/gmock.h>

namespace halvane {
namespace {

using test::FakeBrowserExtension;
using ::testing::ElementsAre;

const QString kTooMany = QStringLiteral("⚠️ Browser bridge: too many browser connections, one refused");
const QString kSilent = QStringLiteral("⚠️ Browser bridge: closed a connection that did not say hello in time");
const QString kNotOurs =
    QStringLiteral("⚠️ Browser bridge: refused a connection that is not from the Halvane extension");
const QString kBadList = QStringLiteral("⚠️ Browser bridge: a tab list that is not valid was dropped");

QString page(int n) {
    return QStringLiteral("https://docs.test/page%1").arg(n);
}

QList<FakeBrowserExtension::Tab> tabs(int count, int firstId = 1) {
    QList<FakeBrowserExtension::Tab> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append({firstId + i, page(i)});
    return list;
}

// The bridge alone, its connections fake extensions, its timers on a manual clock.
class BridgeLimits : public ::testing::Test {
protected:
    // A link that connected and has said nothing yet.
    FakeBrowserExtension *silent() {
        auto *link = new FakeBrowserExtension;
        bridge.addLink(link);
        return link;
    }
    // A profile that said hello; its state is answered when `answered`.
    FakeBrowserExtension *browser(QList<FakeBrowserExtension::Window> windows = {{1, {{1, page(1)}}}},
                                  bool answered = true) {
        FakeBrowserExtension *link = silent();
        link->windows = std::move(windows);
        link->front = link->windows.isEmpty() ? -1 : link->windows.first().id;
        link->hello(FakeBrowserExtension::chromiumCaller());
        if (answered)
            link->answer();
        return link;
    }
    QList<BrowserTab> storedTabs() const {
        const QList<const BrowserBridge::Profile *> profiles = bridge.profiles(BrowserFamily::chromium);
        return profiles.isEmpty() || profiles.first()->windows.isEmpty() ? QList<BrowserTab>{}
                                                                         : profiles.first()->windows.first().tabs;
    }

    test::LogCapture log;
    test::ManualClock clock;
    test::ManualScheduler scheduler{clock};
    BrowserBridge bridge{&scheduler};
};

TEST_F(BridgeLimits, TheSeventeenthBrowserIsClosedAndLoggedOnceAndAFreedPlaceIsTakenAgain) {
    QList<FakeBrowserExtension *> browsers;
    for (int i = 0; i < BrowserBridge::kMaxConnections; ++i)
        browsers << browser();
    EXPECT_EQ(bridge.profiles(BrowserFamily::chromium).size(), BrowserBridge::kMaxConnections);
    EXPECT_FALSE(log.contains(kTooMany));

    FakeBrowserExtension *seventeenth = browser();
    FakeBrowserExtension *eighteenth = browser();
    EXPECT_TRUE(seventeenth->closedByApp);
    EXPECT_TRUE(eighteenth->closedByApp);
    EXPECT_EQ(seventeenth->commands, QStringList{}) << "a refused browser is asked nothing";
    EXPECT_EQ(bridge.connectionCount(), BrowserBridge::kMaxConnections);
    EXPECT_EQ(log.lines().count(kTooMany), 1);

    browsers.first()->disconnectFromApp();
    FakeBrowserExtension *next = browser();
    EXPECT_FALSE(next->closedByApp);
    EXPECT_EQ(bridge.profiles(BrowserFamily::chromium).size(), BrowserBridge::kMaxConnections);
    EXPECT_FALSE(std::any_of(browsers.cbegin(), browsers.cend(), [](auto *b) { return b->closedByApp; }));
}

TEST_F(BridgeLimits, SilentConnectionsHoldNoPlaceAndAreClosedWhenTheirHelloIsLate) {
    QList<FakeBrowserExtension *> silentOnes;
    for (int i = 0; i < 3 * BrowserBridge::kMaxConnections; ++i)
        silentOnes << silent();
    // Only so many wait for a hello at once; the ones waiting longest made way.
    EXPECT_EQ(bridge.connectionCount(), BrowserBridge::kMaxConnections);
    EXPECT_TRUE(silentOnes.first()->closedByApp);
    EXPECT_FALSE(silentOnes.last()->closedByApp);

    // Every browser still gets in, silent peers or not.
    for (int i = 0; i < BrowserBridge::kMaxConnections - 1; ++i)
        browser();
    EXPECT_EQ(bridge.profiles(BrowserFamily::chromium).size(), BrowserBridge::kMaxConnections - 1);
    EXPECT_FALSE(log.contains(kTooMany));

    // A hello just in time counts; the rest are closed when their time is up, with one line for all of them.
    scheduler.advance(BrowserBridge::kHelloSeconds - 0.1);
    FakeBrowserExtension *late = silentOnes.last();
    silentOnes.removeLast();
    ASSERT_FALSE(late->closedByApp);
    late->hello(FakeBrowserExtension::firefoxCaller());
    EXPECT_FALSE(std::all_of(silentOnes.cbegin(), silentOnes.cend(), [](auto *s) { return s->closedByApp; }));
    scheduler.advance(0.1);
    EXPECT_TRUE(std::all_of(silentOnes.cbegin(), silentOnes.cend(), [](auto *s) { return s->closedByApp; }));
    EXPECT_FALSE(late->closedByApp);
    EXPECT_TRUE(bridge.isConnected(BrowserFamily::firefox));
    EXPECT_EQ(bridge.connectionCount(), BrowserBridge::kMaxConnections);
    EXPECT_EQ(log.lines().count(kSilent), 1);

    // A browser's hello stops its clock: it is never closed for being late.
    scheduler.advance(10 * BrowserBridge::kHelloSeconds);
    EXPECT_EQ(bridge.connectionCount(), BrowserBridge::kMaxConnections);
}

TEST_F(BridgeLimits, AFirstMessageThatIsNotOurHelloIsRefused) {
    const QString origin = FakeBrowserExtension::chromiumCaller().first();
    const QByteArray firsts[] = {
        R"({"id":1,"ok":true,"state":{"windows":[]}})",
        R"({"event":"changed"})",
        QStringLiteral(R"({"type":"helo","caller":["%1"]})").arg(origin).toUtf8(),
        QStringLiteral(R"({"type":"hello","caller":"%1"})").arg(origin).toUtf8(),
        R"({"type":"hello","caller":["chrome-extension://abcdefghijklmnopabcdefghijklmnop/"]})",
    };
    for (const QByteArray &first : firsts) {
        log.clear();
        FakeBrowserExtension *link = silent();
        link->sendRaw(first);
        EXPECT_TRUE(link->closedByApp) << first.toStdString();
        EXPECT_THAT(log.lines(), ElementsAre(kNotOurs)) << first.toStdString();
        EXPECT_EQ(bridge.connectionCount(), 0) << first.toStdString();
        // Whatever it says after is not heard.
        link->hello(FakeBrowserExtension::chromiumCaller());
        EXPECT_FALSE(bridge.isConnected(BrowserFamily::chromium)) << first.toStdString();
    }
}

// A local process that connects again and again, each time with something other than our hello: every connection is
// refused, but the log gets ten lines per ten seconds and then one with the count.
TEST_F(BridgeLimits, RefusalsAreLoggedTenPerTenSecondsThenCounted) {
    const auto refuse = [&](int times) {
        for (int i = 0; i < times; ++i) {
            FakeBrowserExtension *link = silent();
            link->sendRaw(R"({"event":"changed"})");
            ASSERT_TRUE(link->closedByApp);
        }
    };
    const QString tooMany =
        QStringLiteral("⚠️ Too many refused connections on the browser bridge; ignoring more for 10 s");
    refuse(3000);
    EXPECT_EQ(log.lines(), QList<QString>(10, kNotOurs) << tooMany);
    EXPECT_EQ(bridge.connectionCount(), 0);

    log.clear();
    scheduler.advance(10);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("⚠️ Ignored 2990 refused connections on the browser bridge")});
    // A new window has its budget again, and a browser of ours still gets in.
    log.clear();
    refuse(1);
    EXPECT_EQ(log.lines(), QStringList{kNotOurs});
    browser();
    EXPECT_TRUE(bridge.isConnected(BrowserFamily::chromium));
}

TEST_F(BridgeLimits, AStateOverTheTabLimitIsDroppedAndThePreviousStateKept) {
    FakeBrowserExtension *link = browser({{1, tabs(BrowserBridge::kMaxTabsPerProfile - 1)}, {2, tabs(1, 50000)}});
    EXPECT_EQ(storedTabs().size(), BrowserBridge::kMaxTabsPerProfile - 1) << "exactly the limit is taken";
    EXPECT_FALSE(log.contains(kBadList));

    link->windows[1].tabs.append({50001, page(1)});
    link->tellChanged();
    link->answer();
    EXPECT_TRUE(log.contains(kBadList));
    const QList<const BrowserBridge::Profile *> profiles = bridge.profiles(BrowserFamily::chromium);
    ASSERT_EQ(profiles.size(), 1);
    ASSERT_EQ(profiles.first()->windows.size(), 2);
    EXPECT_EQ(profiles.first()->windows.at(1).tabs, (QList<BrowserTab>{{50000, page(0)}}));
}

TEST_F(BridgeLimits, AnAddressOverThirtyTwoKIsStoredEmptyInAStateAndInAnEvent) {
    const QString longest =
        QStringLiteral("https://news.test/?") + QString(BrowserBridge::kMaxUrlChars - 19, QLatin1Char('a'));
    const QString tooLong = longest + QLatin1Char('a');
    ASSERT_EQ(longest.size(), BrowserBridge::kMaxUrlChars);
    FakeBrowserExtension *link = browser({{1, {{1, longest}, {2, tooLong}}}});
    EXPECT_EQ(storedTabs(), (QList<BrowserTab>{{1, longest}, {2, QString()}}));

    link->userNavigates(2, longest);
    link->userNavigates(1, tooLong);
    EXPECT_EQ(storedTabs(), (QList<BrowserTab>{{1, QString()}, {2, longest}}));
}

TEST_F(BridgeLimits, ClosesGoInCommandsTheExtensionTakes) {
    const int count = 2 * BrowserBridge::kMaxCloseIds + 500;
    FakeBrowserExtension *link = browser({{1, tabs(count + 1)}});
    link->commands.clear();
    QList<qint64> ids;
    for (int id = 2; id <= count + 1; ++id)
        ids << id;
    bridge.closeTabs(bridge.profiles(BrowserFamily::chromium).first()->connection, ids);

    QList<qint64> sent;
    QList<int> sizes;
    for (const QString &command : link->commands) {
        const QJsonObject object = QJsonDocument::fromJson(command.toUtf8()).object();
        EXPECT_EQ(object.value(QStringLiteral("cmd")).toString(), QStringLiteral("close"));
        const QJsonArray chunk = object.value(QStringLiteral("tabIds")).toArray();
        sizes << static_cast<int>(chunk.size());
        for (const QJsonValue &id : chunk)
            sent << id.toInteger();
    }
    EXPECT_THAT(sizes, ElementsAre(BrowserBridge::kMaxCloseIds, BrowserBridge::kMaxCloseIds, 500));
    EXPECT_EQ(sent, ids);
    EXPECT_EQ(storedTabs(), (QList<BrowserTab>{{1, page(0)}})) << "the stored state takes the closes at once";
    link->answer();
    EXPECT_EQ(link->urls(), QList<QStringList>{{page(0)}});

    // Exactly the limit is one command.
    FakeBrowserExtension *other = browser({{1, tabs(BrowserBridge::kMaxCloseIds + 1)}});
    other->commands.clear();
    ids.clear();
    for (int id = 1; id <= BrowserBridge::kMaxCloseIds; ++id)
        ids << id;
    bridge.closeTabs(bridge.profiles(BrowserFamily::chromium).first()->connection, ids);
    EXPECT_EQ(other->commands.size(), 1);
}

TEST_F(BridgeLimits, AProfileThatLeavesItsStateUnansweredIsLoggedOnce) {
    const QString notAnswering =
        QStringLiteral("⚠️ Browser bridge: a Chromium profile does not answer for its tabs; "
                       "its tabs on blocked sites are not redirected until it does");
    // One that answers, a little late, is never reported.
    FakeBrowserExtension *slow = browser({{1, {{1, page(1)}}}}, false);
    scheduler.advance(BrowserBridge::kStateReplySeconds - 0.1);
    slow->answer();
    scheduler.advance(BrowserBridge::kStateReplySeconds);
    EXPECT_FALSE(log.contains(notAnswering));
    slow->disconnectFromApp();

    const QString state = QStringLiteral(R"({"cmd":"state"})");
    FakeBrowserExtension *mute = browser({{1, {{1, page(1)}}}}, false);
    scheduler.advance(BrowserBridge::kStateReplySeconds - 0.1);
    mute->tellChanged();
    EXPECT_FALSE(log.contains(notAnswering));
    EXPECT_EQ(mute->commands.count(state), 1);
    // Given up after its time: what changed meanwhile is asked for again, with no poll running.
    scheduler.advance(0.1);
    EXPECT_EQ(log.lines().count(notAnswering), 1);
    EXPECT_EQ(mute->commands.count(state), 2);
    // The pulls go on; the line is not repeated.
    for (int i = 0; i < 10; ++i) {
        bridge.refresh(BrowserFamily::chromium);
        scheduler.advance(3);
    }
    EXPECT_GT(mute->commands.count(state), 2);
    EXPECT_EQ(log.lines().count(notAnswering), 1);
}

TEST_F(BridgeLimits, ABurstOfEventsAsksForTheWholeStateOnceMoreNotOnceEach) {
    FakeBrowserExtension *link = browser();
    link->commands.clear();
    const QString state = QStringLiteral(R"({"cmd":"state"})");
    // A thousand tabs open at once: each tells of a change while the first request is out.
    for (int i = 0; i < 1000; ++i)
        link->tellChanged();
    EXPECT_EQ(link->commands, QStringList{state});
    link->answer();
    // What changed meanwhile is asked for once, a moment later, with what changes until then.
    for (int i = 0; i < 100; ++i)
        link->tellChanged();
    scheduler.advance(BrowserBridge::kStateFollowUpSeconds - 0.1);
    EXPECT_EQ(link->commands, QStringList{state});
    scheduler.advance(0.1);
    EXPECT_EQ(link->commands, (QStringList{state, state}));
    link->answer();
    scheduler.advance(10 * BrowserBridge::kStateFollowUpSeconds);
    EXPECT_EQ(link->commands, (QStringList{state, state}));

    // The polls alone give up a request left unanswered: the third poll since it went out asks again.
    link->tellChanged();
    for (int i = 0; i < 2; ++i) {
        bridge.refresh(BrowserFamily::chromium);
        for (int j = 0; j < 100; ++j)
            link->tellChanged();
    }
    EXPECT_EQ(link->commands.size(), 3);
    bridge.refresh(BrowserFamily::chromium);
    EXPECT_EQ(link->commands.size(), 4);
}

TEST_F(BridgeLimits, ARefusedCommandIsLoggedOncePerKindAndAClosedTabNotAtAll) {
    FakeBrowserExtension *link = browser({{1, {{1, page(1)}, {2, page(2)}, {3, page(3)}}}});
    const int connection = bridge.profiles(BrowserFamily::chromium).first()->connection;
    link->refuse = [](const QJsonObject &command) -> QString {
        const qint64 tab = command.value(QStringLiteral("tabId")).toInteger();
        if (command.value(QStringLiteral("cmd")).toString() == QLatin1String("state"))
            return {};
        if (command.value(QStringLiteral("cmd")).toString() == QLatin1String("close"))
            return QStringLiteral("bad close");
        if (tab == 1)
            return QStringLiteral("No tab with id: 1.");
        if (tab == 2)
            return QStringLiteral("Invalid tab ID: 2");
        return QStringLiteral("Tabs cannot be edited right now (user may be dragging tab %1).").arg(tab);
    };
    log.clear();
    for (const qint64 tab : {1, 2, 3, 4, 3})
        bridge.navigate(connection, tab, QStringLiteral("https://landing.test/"));
    bridge.closeTabs(connection, {3});
    bridge.closeTabs(connection, {2});
    link->answer();
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("⚠️ Browser bridge: the extension refused a navigate "
                                                        "command: Tabs cannot be edited right now (user may be "
                                                        "dragging tab 3)."),
                                         QStringLiteral("⚠️ Browser bridge: the extension refused a close command: "
                                                        "bad close")));
}

} // namespace
} // namespace halvane

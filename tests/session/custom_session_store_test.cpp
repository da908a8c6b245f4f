/*
 * Tests how custom website groupings and saved custom sessions are stored in an in-memory defaults
 * store, and checks the built-in grouping catalogue and its activity rule. Most store tests write
 * through one store and read back through a fresh store over the same defaults, so what is checked
 * is the stored bytes rather than anything held in memory. An unreadable stored value is expected
 * to load as nothing and log one line, with its original bytes copied under a ".corrupt" key. The
 * storedJson helper parses whatever a key holds, so comparisons are made on JSON structure rather
 * than on byte formatting.
 */
#include "platform/stored_json.h"
#include "session/saved_sessions_store.h"
#include "session/website_grouping_store.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <limits>

using namespace halvane;
using namespace halvane::test;

namespace {

// Adds a non-fatal failure when the key holds no data and returns a default (null) QJsonValue when
// parsing fails, so the caller's comparison fails instead of crashing.
QJsonValue storedJson(const UserDefaults &defaults, const QString &key) {
    const auto data = defaults.dataValue(key);
    EXPECT_TRUE(data) << "no data under " << key.toStdString();
    return stored::parse(data.value).value_or(QJsonValue());
}

TEST(WebsiteGrouping, BuiltInsHaveTheirNamesSizesAndSharedHost) {
    const QList<WebsiteGrouping> &builtIns = WebsiteGrouping::predefined();
    // Asserting the count first keeps the loop below from indexing past the end of the expected
    // names and sizes.
    ASSERT_EQ(builtIns.size(), 6);
    const QStringList names{"Social", "Video", "News", "Shopping", "Gaming", "Entertainment"};
    const QList<qsizetype> sizes{8, 7, 8, 7, 6, 5};
    const QList<const WebsiteGrouping *> singles{&WebsiteGrouping::social(), &WebsiteGrouping::video(),
                                                 &WebsiteGrouping::news(),   &WebsiteGrouping::shopping(),
                                                 &WebsiteGrouping::gaming(), &WebsiteGrouping::entertainment()};
    static const QRegularExpression bareHost(QStringLiteral("^[a-z0-9-]+(\\.[a-z0-9-]+)+$"));
    QSet<QUuid> ids;
    int withSubdomain = 0;
    for (int i = 0; i < 6; ++i) {
        const WebsiteGrouping &g = builtIns.at(i);
        SCOPED_TRACE(g.name.toStdString());
        EXPECT_EQ(g.name, names.at(i));
        EXPECT_EQ(g.domains.size(), sizes.at(i));
        EXPECT_FALSE(g.isCustom);
        // Ties each position in predefined() to its named accessor, so the list order and the
        // accessors agree.
        EXPECT_EQ(g, *singles.at(i));
        EXPECT_FALSE(g.id.isNull());
        ids.insert(g.id);
        // A set drops repeated hosts, so equal sizes mean no domain appears twice within one
        // grouping.
        EXPECT_EQ(QSet<QString>(g.domains.cbegin(), g.domains.cend()).size(), g.domains.size());
        for (const QString &domain : g.domains) {
            EXPECT_TRUE(bareHost.match(domain).hasMatch()) << domain.toStdString();
            EXPECT_FALSE(domain.startsWith("www.")) << domain.toStdString();
            // Counts hosts with more than one dot: "a.b.com" adds one and "b.com" adds nothing;
            // across all six groupings exactly one such host is expected.
            withSubdomain += domain.count('.') > 1 ? 1 : 0;
        }
        EXPECT_EQ(WebsiteGrouping::builtInDomains(g.name.toLower()), g.domains);
    }
    EXPECT_EQ(ids.size(), 6);
    EXPECT_EQ(withSubdomain, 1);
    // A second call returns the same ids, so ids are fixed once per process even though they are
    // drawn at random.
    EXPECT_EQ(WebsiteGrouping::predefined().first().id, builtIns.first().id); // stable within a run

    // Exactly one host is in both Video and Gaming; the activity test below depends on that
    // overlap.
    const QStringList video = WebsiteGrouping::video().domains;
    QStringList shared;
    for (const QString &domain : WebsiteGrouping::gaming().domains) {
        if (video.contains(domain))
            shared.append(domain);
    }
    EXPECT_EQ(shared.size(), 1);

    for (const char *name : {"Social", " social", "socials", ""})
        EXPECT_FALSE(WebsiteGrouping::builtInDomains(QString::fromUtf8(name))) << name;

    // Each run draws new ids for the built-ins.
    EXPECT_NE(WebsiteGrouping::makePredefined("Video", video).id, WebsiteGrouping::makePredefined("Video", video).id);
}

// isActive holds when every domain of the grouping appears in the blocked list with exactly the
// same spelling; extra blocked entries make no difference.
TEST(WebsiteGrouping, ActiveWhenEveryDomainIsBlockedExactly) {
    const WebsiteGrouping custom{QUuid::createUuid(), "Mine", {"a.com", "b.com"}, true};
    struct Case {
        QStringList blocked;
        bool active;
    };
    // Cases in order: a superset in any order is active; one missing domain is not; nothing
    // blocked is not; "A.com" fails on letter case; "a.com " fails on the trailing space.
    for (const Case &c : {Case{{"b.com", "x.com", "a.com"}, true}, Case{{"a.com"}, false}, Case{{}, false},
                          Case{{"A.com", "b.com"}, false}, Case{{"a.com ", "b.com"}, false}})
        EXPECT_EQ(custom.isActive(c.blocked), c.active) << c.blocked.join(',').toStdString();

    // A grouping with no domains is active even with nothing blocked, because no domain of it is
    // missing.
    EXPECT_TRUE((WebsiteGrouping{QUuid::createUuid(), "Empty", {}, true}.isActive({})));

    // Switching "Video" off takes the shared host away from "Gaming" too.
    QStringList blocked = WebsiteGrouping::video().domains + WebsiteGrouping::gaming().domains;
    EXPECT_TRUE(WebsiteGrouping::gaming().isActive(blocked));
    for (const QString &domain : WebsiteGrouping::video().domains)
        blocked.removeAll(domain);
    EXPECT_FALSE(WebsiteGrouping::gaming().isActive(blocked));
}

TEST(WebsiteGroupingStore, StoresCustomGroupingsWholeInCreationOrder) {
    InMemoryUserDefaults defaults;
    WebsiteGroupingStore store(defaults);
    LogCapture log;
    // With nothing stored, the load returns an empty optional rather than an empty list.
    EXPECT_FALSE(store.loadCustomGroupings());

    store.saveCustomGroupings({});
    // An empty list is stored as exactly the compact bytes "[]".
    EXPECT_EQ(defaults.dataValue("customWebsiteGroupings").value, QByteArray("[]"));

    const WebsiteGrouping first{QUuid::fromString(QStringLiteral("{6f1c2a9e-0d3b-4c1e-9a57-1b2c3d4e5f60}")),
                                "Work chat",
                                {"slack.com", "teams.microsoft.com"},
                                true};
    const WebsiteGrouping second{QUuid::createUuid(), "Empty", {}, true};
    store.saveCustomGroupings({first, second});
    // The id is written in uppercase without braces, next to name, domains and isCustom; the
    // second element is compared through its own toJson.
    EXPECT_EQ(storedJson(defaults, "customWebsiteGroupings"),
              (QJsonArray{QJsonObject{{"id", "6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60"},
                                      {"name", "Work chat"},
                                      {"domains", QJsonArray{"slack.com", "teams.microsoft.com"}},
                                      {"isCustom", true}},
                          second.toJson()}));
    // A new store over the same defaults reads back equal groupings in the order they were saved.
    EXPECT_EQ(WebsiteGroupingStore(defaults).loadCustomGroupings(), (QList<WebsiteGrouping>{first, second}));
    EXPECT_TRUE(log.lines().isEmpty());
}

// The four inputs are: a second element without isCustom, a second element with a string for
// domains and a number for isCustom, a bare object instead of an array, and truncated JSON. Each
// one must make the whole load fail, not only the bad element.
TEST(WebsiteGroupingStore, OneBadElementLoadsNoneAndTheValueIsKeptAside) {
    const QByteArray good = R"({"id":"6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60","name":"a","domains":[],"isCustom":true})";
    for (const QByteArray &bytes :
         {"[" + good + R"(,{"id":"6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F61","name":"b","domains":[]}])",
          "[" + good + R"(,{"id":"6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F61","name":"b","domains":"x","isCustom":1}])", good,
          QByteArray("[")}) {
        SCOPED_TRACE(bytes.constData());
        InMemoryUserDefaults defaults;
        defaults.setValue("customWebsiteGroupings", bytes);
        LogCapture log;
        WebsiteGroupingStore store(defaults);
        EXPECT_FALSE(store.loadCustomGroupings());
        EXPECT_EQ(log.lines().size(), 1);
        // Saving after a failed load keeps the original bytes under the ".corrupt" key before the
        // main key is overwritten.
        store.saveCustomGroupings({});
        EXPECT_EQ(defaults.dataValue("customWebsiteGroupings.corrupt").value, bytes);
    }
}

// Returns a fully filled custom mode with a fresh id, so two calls with the same name differ only
// in id.
DiveMode savedSession(const QString &name) {
    DiveMode mode;
    mode.id = QUuid::createUuid();
    mode.name = name;
    mode.icon = "slider.horizontal.3";
    mode.tagline = "Saved custom session";
    mode.durationMinutes = 45;
    mode.tabLimit = 6;
    mode.depth = DepthLevel::shallow;
    mode.blockedAppBundleIDs = {"com.hnc.Discord"};
    mode.blockedDomains = {"reddit.com", "x.com"};
    mode.isCustom = true;
    return mode;
}

TEST(SavedSessionsStore, AppendAddsAtTheEndOfTheStoredList) {
    InMemoryUserDefaults defaults;
    SavedSessionsStore store(defaults);
    LogCapture log;
    // load() reports absence as an empty optional; loadSavedSessions() turns that into an empty
    // list.
    EXPECT_FALSE(store.load());
    EXPECT_TRUE(store.loadSavedSessions().isEmpty());

    const DiveMode first = savedSession("Deep Work");
    store.append(first);
    EXPECT_EQ(storedJson(defaults, "savedCustomSessions"), QJsonArray{first.toJson()});

    // A second store (another window) sees the first save; the same name twice gives two entries.
    const DiveMode second = savedSession("Deep Work");
    // The temporary store holds no state of its own, so its append must build on the list already
    // stored by the first store.
    SavedSessionsStore(defaults).append(second);
    const QList<DiveMode> sessions = store.loadSavedSessions();
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions.at(0).id, first.id);
    EXPECT_EQ(sessions.at(1).id, second.id);
    // Entries are not merged by name: two sessions called "Deep Work" stay separate, told apart by
    // id.
    EXPECT_NE(sessions.at(0).id, sessions.at(1).id);
    EXPECT_EQ(storedJson(defaults, "savedCustomSessions"), (QJsonArray{first.toJson(), second.toJson()}));

    store.save({});
    EXPECT_EQ(defaults.dataValue("savedCustomSessions").value, QByteArray("[]"));
    EXPECT_EQ(store.load(), QList<DiveMode>{});
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(SavedSessionsStore, AppendOverAnUnreadableListKeepsTheOldValueAside) {
    QJsonObject noDepth = savedSession("x").toJson();
    noDepth.insert("depth", "trench");
    const QByteArray badElement = stored::toBytes(QJsonArray{savedSession("ok").toJson(), noDepth});
    // The unreadable values are: an array whose second element has an unknown depth, a single
    // object instead of an array, and bytes that are not JSON.
    for (const QByteArray &bytes : {badElement, QByteArray(R"({"name":"x"})"), QByteArray("garbage")}) {
        SCOPED_TRACE(bytes.constData());
        InMemoryUserDefaults defaults;
        defaults.setValue("savedCustomSessions", bytes);
        SavedSessionsStore store(defaults);
        LogCapture log;
        EXPECT_FALSE(store.load());
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_EQ(defaults.dataValue("savedCustomSessions").value, bytes); // reading changes nothing in place

        const DiveMode mode = savedSession("New");
        // Append over an unreadable list starts from empty; the readable first element of
        // badElement is not carried over.
        store.append(mode);
        EXPECT_EQ(storedJson(defaults, "savedCustomSessions"), QJsonArray{mode.toJson()});
        EXPECT_EQ(defaults.dataValue("savedCustomSessions.corrupt").value, bytes);
    }
}

TEST(SavedSessionsStore, AnUnreadableListIsSetAsideAndLoggedOnceHoweverOftenItIsRead) {
    InMemoryUserDefaults defaults;
    defaults.setValue("savedCustomSessions", QByteArray("garbage"));
    SavedSessionsStore store(defaults);
    LogCapture log;
    for (int appearance = 0; appearance < 5; ++appearance)
        EXPECT_FALSE(store.load()); // the mode picker reads on every appearance
    EXPECT_EQ(log.lines().size(), 1);
    // Reading alone has already copied the bad bytes aside, while the main key keeps them.
    EXPECT_EQ(defaults.dataValue("savedCustomSessions.corrupt").value, QByteArray("garbage"));
    const int writes = defaults.writeCount();
    EXPECT_TRUE(store.loadSavedSessions().isEmpty());
    // An unchanged write count shows that reading the same bad value again writes nothing more.
    EXPECT_EQ(defaults.writeCount(), writes); // not set aside again

    // Another unreadable value is news: reported once more.
    defaults.setValue("savedCustomSessions", QStringList{"not", "data"});
    EXPECT_FALSE(store.load());
    EXPECT_FALSE(store.load());
    EXPECT_EQ(log.lines().size(), 2);

    // After a good list, the first bad value is reported again when it comes back.
    ASSERT_TRUE(store.save({savedSession("Good")}));
    ASSERT_EQ(store.loadSavedSessions().size(), 1);
    defaults.setValue("savedCustomSessions", QByteArray("garbage"));
    EXPECT_FALSE(store.load());
    EXPECT_EQ(log.lines().size(), 3);
}

TEST(SavedSessionsStore, AListThatWouldNotReadBackIsNotStored) {
    InMemoryUserDefaults defaults;
    SavedSessionsStore store(defaults);
    ASSERT_TRUE(store.append(savedSession("Kept")));
    const QByteArray before = defaults.dataValue("savedCustomSessions").value;
    DiveMode huge = savedSession("Huge");
    // Encoding is refused because this value does not survive the round trip through a double.
    huge.durationMinutes = std::numeric_limits<qint64>::max(); // JSON numbers read back as doubles: 2^63
    EXPECT_FALSE(SavedSessionsStore::encode({huge}));
    LogCapture log;
    EXPECT_FALSE(store.append(huge));
    // The failed append returns false and logs exactly this line.
    EXPECT_EQ(log.lines(), QStringList{"❌ Could not encode the saved sessions; nothing was stored"});
    // The earlier stored bytes, including the "Kept" session, are left unchanged.
    EXPECT_EQ(defaults.dataValue("savedCustomSessions").value, before);
    // 2^53 is exactly representable as a double, so this value reads back unchanged and the append
    // succeeds.
    huge.durationMinutes = qint64(1) << 53;
    EXPECT_TRUE(store.append(huge));
    EXPECT_EQ(store.loadSavedSessions().last().durationMinutes, qint64(1) << 53);
}

} // namespace

/*
 * Checks the rules and models behind the main window's screens: the home screen's recent tasks and
 * saved sessions, the approval columns with website groupings and blocked sites, the dive start
 * pickers, the analysing texts, the running dive display, the sound control and the summary. Tests
 * build each model on an InMemoryUserDefaults with real stores, so saved data can be read back or
 * corrupted by hand. The approval model reads and writes its app and domain lists through Binding
 * objects, so results are checked on those bindings rather than on the model. Most rule classes
 * are stateless, and tests call their static functions directly with chosen inputs.
 */
#include "main_window_fixture.h"
#include "support/site_spellings.h"

#include "session/saved_sessions_store.h"
#include "session/website_grouping.h"
#include "session/website_grouping_store.h"
#include "ui/main_window/main_window_active_dive_rules.h"
#include "ui/main_window/main_window_analyzing_rules.h"
#include "ui/main_window/main_window_approval_model.h"
#include "ui/main_window/main_window_blocked_domains_rules.h"
#include "ui/main_window/main_window_dive_start_rules.h"
#include "ui/main_window/main_window_summary_rules.h"
#include "ui/main_window/main_window_surface_model.h"

#include <QSignalSpy>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;
using ::testing::ElementsAre;

namespace {

// Builds a custom mode with a fresh random id on each call, so two calls never share an id unless
// a test overwrites it. The tab limit of 4 is what CardTexts expects as "4 tabs", and passing 0
// minutes makes the open-ended mode.
DiveMode savedMode(const QString &name, qint64 minutes = 30) {
    DiveMode mode;
    mode.id = QUuid::createUuid();
    mode.name = name;
    mode.icon = QStringLiteral("slider.horizontal.3");
    mode.durationMinutes = minutes;
    mode.tabLimit = 4;
    mode.depth = DepthLevel::shallow;
    mode.isCustom = true;
    return mode;
}

// Collects names in list order so ElementsAre can check both membership and order of a column.
QStringList names(const QList<DiveMode> &modes) {
    QStringList list;
    for (const DiveMode &m : modes)
        list.append(m.name);
    return list;
}

QStringList names(const QList<InstalledApp> &apps) {
    QStringList list;
    for (const InstalledApp &a : apps)
        list.append(a.name);
    return list;
}

// Each entry gets a new id, which removeHistoryEntry uses to find it. The task text carries the
// index so the order of the recent row can be read back.
TaskHistoryEntry historyEntry(int i) {
    TaskHistoryEntry e;
    e.id = QUuid::createUuid();
    e.task = QStringLiteral("Task %1").arg(i);
    e.timestamp = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    return e;
}

} // namespace

// Home screen

TEST(MainWindowSurfaceModel, TheRecentRowShowsTheFirstFiveAndClearEmptiesEverything) {
    InMemoryUserDefaults defaults;
    TaskHistoryManager history(defaults);
    SavedSessionsStore store(defaults);
    MainWindowSurfaceModel model(history, store);
    // A fresh history gives an empty recent row instead of failing.
    EXPECT_TRUE(model.recentEntries().isEmpty());
    // Adds entries counting down from 6. The expected row starts with Task 1, the last one added,
    // and Task 6 is kept in history but left out of the first five.
    for (int i = 6; i >= 1; --i)
        history.addEntry(historyEntry(i));
    ASSERT_EQ(history.history().size(), 6);
    QStringList shown;
    for (const auto &e : model.recentEntries())
        shown << e.task;
    EXPECT_EQ(shown, (QStringList{"Task 1", "Task 2", "Task 3", "Task 4", "Task 5"}));

    // Removing one of the five brings the sixth in.
    model.removeHistoryEntry(history.history().at(1).id);
    EXPECT_EQ(model.recentEntries().last().task, QStringLiteral("Task 6"));
    // Clearing through the model must empty the manager's stored history too, not only the shown
    // row.
    model.clearHistory();
    EXPECT_TRUE(history.history().isEmpty());
    EXPECT_TRUE(model.recentEntries().isEmpty());
}

TEST(MainWindowSurfaceModel, CardTexts) {
    // Zero minutes reads as a flexible duration, with a longer word on mode cards and a shorter
    // one on saved cards.
    DiveMode open = savedMode(QStringLiteral("Open"), 0);
    EXPECT_EQ(MainWindowSurfaceModel::modeCardDuration(open), QStringLiteral("Flexible"));
    EXPECT_EQ(MainWindowSurfaceModel::savedCardDuration(open), QStringLiteral("Flex"));
    EXPECT_EQ(MainWindowSurfaceModel::modeCardDuration(savedMode(QStringLiteral("T"), 25)), QStringLiteral("25m"));
    EXPECT_EQ(MainWindowSurfaceModel::tabText(open), QStringLiteral("4 tabs"));

    TaskHistoryEntry e = historyEntry(1);
    // A new entry allows no apps, so the apps text still shows a count of zero. The sites text is
    // absent, which tells the card to hide the sites count.
    EXPECT_EQ(MainWindowSurfaceModel::appsText(e), QStringLiteral("0 apps"));
    EXPECT_EQ(MainWindowSurfaceModel::sitesText(e), std::nullopt);
    // One id gives the singular "app", two give the plural.
    e.allowedBundleIDs = {QStringLiteral("a")};
    EXPECT_EQ(MainWindowSurfaceModel::appsText(e), QStringLiteral("1 app"));
    e.allowedBundleIDs = {QStringLiteral("a"), QStringLiteral("b")};
    e.blockedDomains = {QStringLiteral("x.com")};
    EXPECT_EQ(MainWindowSurfaceModel::appsText(e), QStringLiteral("2 apps"));
    EXPECT_EQ(MainWindowSurfaceModel::sitesText(e), QStringLiteral("1 site"));
    // Entries that block nothing are no sites: a card holding only those shows no count at all.
    for (const auto &[domains, text] : std::initializer_list<std::pair<QStringList, std::optional<QString>>>{
             {{QStringLiteral("x.com"), QStringLiteral("com")}, QStringLiteral("1 site")},
             {{QStringLiteral("com")}, std::nullopt},
             {{QStringLiteral("*."), QStringLiteral("www."), QStringLiteral("co.uk")}, std::nullopt},
             {{QStringLiteral("x.com"), QStringLiteral("bücher.de"), QStringLiteral("*.")},
              QStringLiteral("2 sites")}}) {
        // The same entry is reused and only its domains change between cases. The streamed list
        // names the failing case.
        e.blockedDomains = domains;
        EXPECT_EQ(MainWindowSurfaceModel::sitesText(e), text) << domains.join(QLatin1Char(',')).toStdString();
    }
    EXPECT_EQ(MainWindowSurfaceModel::deleteMessage(QStringLiteral("Deep")),
              QStringLiteral("Are you sure you want to delete \"Deep\"?"));
}

// The model's list and the store can drift apart when another screen appends a session. Deleting
// must start from what the store now holds, not from the model's copy, or C would be lost.
TEST(MainWindowSurfaceModel, DeletingRereadsTheStoredListSoASessionSavedElsewhereIsKept) {
    InMemoryUserDefaults defaults;
    TaskHistoryManager history(defaults);
    SavedSessionsStore store(defaults);
    const DiveMode a = savedMode(QStringLiteral("A"));
    const DiveMode b = savedMode(QStringLiteral("B"));
    store.save({a, b});
    MainWindowSurfaceModel model(history, store);
    // Loads A and B into the model's shown list before the store changes behind its back.
    model.loadSavedSessions();
    EXPECT_THAT(names(model.savedSessions()), ElementsAre("A", "B"));

    // Saved from the popover or the quick-start panel while the home screen shows.
    const DiveMode c = savedMode(QStringLiteral("C"));
    // Appends C straight to the store, so the model's own copy still lacks it.
    store.append(c);
    // A is removed from the freshly read list and the result is written back, so both the store
    // and the model end up with B then C.
    model.deleteSavedSession(a.id);
    EXPECT_THAT(names(store.loadSavedSessions()), ElementsAre("B", "C"));
    EXPECT_THAT(names(model.savedSessions()), ElementsAre("B", "C"));
}

TEST(MainWindowSurfaceModel, DeletionRemovesSharedIdsAndTheLastLeavesAnEmptyArray) {
    InMemoryUserDefaults defaults;
    TaskHistoryManager history(defaults);
    SavedSessionsStore store(defaults);
    DiveMode a = savedMode(QStringLiteral("A"));
    DiveMode twin = savedMode(QStringLiteral("Twin"));
    // Gives the second session the same id as the first, to check that deleting by id takes every
    // match.
    twin.id = a.id;
    store.save({a, twin});
    MainWindowSurfaceModel model(history, store);
    model.loadSavedSessions();
    // Spies on the signal so the test can check that one delete emits once, even though it removes
    // two sessions.
    QSignalSpy changed(&model, &MainWindowSurfaceModel::savedSessionsChanged);
    model.deleteSavedSession(a.id);
    EXPECT_TRUE(model.savedSessions().isEmpty());
    EXPECT_EQ(changed.count(), 1);
    // Deleting the last session writes an empty JSON array rather than leaving the old data or
    // removing the key.
    EXPECT_EQ(defaults.dataValue(SavedSessionsStore::storageKey()).value.trimmed(), QByteArray("[]"));
}

TEST(MainWindowSurfaceModel, AnUnreadableStoredListKeepsTheShownListAndIsKeptAside) {
    InMemoryUserDefaults defaults;
    TaskHistoryManager history(defaults);
    SavedSessionsStore store(defaults);
    store.save({savedMode(QStringLiteral("A"))});
    MainWindowSurfaceModel model(history, store);
    model.loadSavedSessions();
    // Overwrites the stored list with bytes that are not valid JSON, after the model has already
    // shown A.
    defaults.setValue(SavedSessionsStore::storageKey(), QByteArray("{not json"));
    // The failed reload leaves A on screen. The unreadable bytes are copied unchanged to the
    // storage key with ".corrupt" appended, so they are kept apart from the main list.
    model.loadSavedSessions();
    EXPECT_THAT(names(model.savedSessions()), ElementsAre("A"));
    EXPECT_EQ(defaults.dataValue(SavedSessionsStore::storageKey() + QStringLiteral(".corrupt")).value,
              QByteArray("{not json"));
}

// Approval

namespace {

// The three bindings must be declared before the model, because members are built in declaration
// order and the model is built from them. The lambda captures this and reads stored on each call,
// so a test can change stored later and then reload.
struct Approval {
    Approval()
        : allowed(Binding<QList<InstalledApp>>::held(
              {app("b", "beta", "x"), app("z", "Zeta", "x"), app("a", "alpha", "x"), app("B", "Beta", "x")})),
          blocked(Binding<QList<InstalledApp>>::held({})), domains(Binding<QStringList>::held({})),
          model({allowed, blocked, domains}, [this] { return stored; }) {}

    Binding<QList<InstalledApp>> allowed;
    Binding<QList<InstalledApp>> blocked;
    Binding<QStringList> domains;
    std::optional<QList<WebsiteGrouping>> stored;
    MainWindowApprovalModel model;
};

} // namespace

TEST(MainWindowApprovalModel, ColumnsSortByCodePointStablyAndSearchNamesIgnoringCase) {
    Approval a;
    // Sorting by code point puts upper-case names first: B (66) and Z (90) come before a (97) and
    // b (98), which gives Beta, Zeta, alpha, beta.
    EXPECT_THAT(names(a.model.filteredAllowedApps()), ElementsAre("Beta", "Zeta", "alpha", "beta"));
    // The caller's list keeps its order.
    EXPECT_THAT(names(a.allowed.get()), ElementsAre("beta", "Zeta", "alpha", "Beta"));
    // The search is case-insensitive: "BET" matches both Beta and beta, and the results keep the
    // sorted order.
    a.model.setSearchText(QStringLiteral("BET"));
    EXPECT_THAT(names(a.model.filteredAllowedApps()), ElementsAre("Beta", "beta"));
    a.allowed.set(a.allowed.get() + QList<InstalledApp>{app("org.findme.Other", "Other", "x")});
    // Only names are searched. The new app's bundle id contains the term but its name does not, so
    // nothing matches.
    a.model.setSearchText(QStringLiteral("findme")); // bundle ids are never searched
    EXPECT_TRUE(a.model.filteredAllowedApps().isEmpty());
    // A single space is kept as a search term and not treated as an empty search. No name here
    // contains a space, so the column is empty.
    a.model.setSearchText(QStringLiteral(" "));
    EXPECT_TRUE(a.model.filteredAllowedApps().isEmpty());

    const QList<InstalledApp> equal{app("1", "Same", "x"), app("2", "Same", "x"), app("0", "Same", "x")};
    // All three names are equal, so a stable sort must keep the input order 1, 2, 0.
    EXPECT_EQ(appIds(MainWindowApprovalModel::filtered(equal, {})), (QStringList{"1", "2", "0"}));
    // Composed and decomposed forms sort alike.
    const QList<InstalledApp> accents{app("d", QString::fromUtf8("e\u0301cole").toUtf8().constData(), "x"),
                                      app("c",
                                          "\xc3\xa9"
                                          "cole",
                                          "x"),
                                      app("f", "f", "x")};
    // Both accented names compare equal, so the stable sort keeps d before c, and both sort after
    // f.
    EXPECT_EQ(appIds(MainWindowApprovalModel::filtered(accents, {})), (QStringList{"f", "d", "c"}));
}

TEST(MainWindowApprovalModel, EmptyColumnsAndFooterTexts) {
    // An empty query means the column has no entries at all. Any other query means the filter hid
    // them.
    EXPECT_EQ(MainWindowApprovalModel::emptyColumnText({}), QStringLiteral("None"));
    EXPECT_EQ(MainWindowApprovalModel::emptyColumnText(QStringLiteral("q")), QStringLiteral("No matches"));
    EXPECT_EQ(MainWindowApprovalModel::allowedHeading(3), QStringLiteral("Allowed (3)"));
    EXPECT_EQ(MainWindowApprovalModel::blockedHeading(0), QStringLiteral("Blocked (0)"));
    DiveMode mode = DiveMode::floatMode();
    // The float mode has no set length, so its duration shows an infinity sign instead of a
    // number.
    EXPECT_EQ(MainWindowApprovalModel::durationText(mode), QStringLiteral("∞ min"));
    EXPECT_EQ(MainWindowApprovalModel::durationText(DiveMode::quickDip()), QStringLiteral("25 min"));
    EXPECT_EQ(MainWindowApprovalModel::depthText(DiveMode::deepDive()), QStringLiteral("Abyss"));
    EXPECT_EQ(MainWindowApprovalModel::tabsText(DiveMode::deepDive()), QStringLiteral("5 tabs"));
}

TEST(MainWindowApprovalModel, MovingRemovesEveryEntryOfTheIdAndAppendsTheTappedOne) {
    Approval a;
    // Allowed holds two entries with the id s, and blocked already holds one more.
    a.allowed.set({app("s", "Slack", "x"), app("n", "Notes", "x"), app("s", "Slack copy", "x")});
    a.blocked.set({app("s", "Slack", "x")});
    // Moving Slack copy removes every s entry from the allowed column only. The tapped entry is
    // then appended to blocked, after the Slack that was already there.
    a.model.moveToBlocked(app("s", "Slack copy", "x"));
    EXPECT_THAT(names(a.allowed.get()), ElementsAre("Notes"));
    EXPECT_THAT(names(a.blocked.get()), ElementsAre("Slack", "Slack copy"));
    // Moving back removes both s entries from blocked and appends only the tapped Slack after
    // Notes in allowed.
    a.model.moveToAllowed(app("s", "Slack", "x"));
    EXPECT_THAT(names(a.allowed.get()), ElementsAre("Notes", "Slack"));
    EXPECT_TRUE(a.blocked.get().isEmpty());
}

TEST(MainWindowApprovalModel, AnAlwaysAllowedAppStaysAllowed) {
    Binding<QList<InstalledApp>> allowed =
        Binding<QList<InstalledApp>>::held({app("s", "Slack", "x"), app("n", "Notes", "x")});
    Binding<QList<InstalledApp>> blocked = Binding<QList<InstalledApp>>::held({});
    Binding<QStringList> domains = Binding<QStringList>::held({});
    // The fourth value marks which ids are always allowed. Here only s is, and the lambda for
    // custom groupings returns nothing.
    MainWindowApprovalModel model({allowed, blocked, domains, [](const QString &id) { return id == QStringLiteral("s"); }},
                            [] { return std::nullopt; });
    EXPECT_TRUE(model.isAlwaysAllowed(QStringLiteral("s")));
    QSignalSpy changed(&model, &MainWindowApprovalModel::listsChanged);
    // Trying to block an always-allowed app changes neither list and emits no listsChanged. The
    // allowed order stays Slack, Notes.
    model.moveToBlocked(app("s", "Slack", "x"));
    EXPECT_EQ(changed.size(), 0);
    EXPECT_THAT(names(allowed.get()), ElementsAre("Slack", "Notes"));
    // An app that is not always allowed still moves normally.
    model.moveToBlocked(app("n", "Notes", "x"));
    EXPECT_THAT(names(blocked.get()), ElementsAre("Notes"));
}

TEST(MainWindowApprovalModel, GroupingsAreOnWhenAllTheirDomainsAreListedAndToggleAsAWhole) {
    Approval a;
    // Both groupings share shared.com, which shows how toggling one affects the other.
    const WebsiteGrouping one = WebsiteGrouping::makePredefined(QStringLiteral("One"), {"a.com", "shared.com"});
    const WebsiteGrouping two = WebsiteGrouping::makePredefined(QStringLiteral("Two"), {"b.com", "shared.com"});
    WebsiteGrouping empty = WebsiteGrouping::makePredefined(QStringLiteral("Empty"), {});
    empty.isCustom = true;

    // x.com does not belong to either grouping, and it must survive every toggle below.
    a.domains.set({QStringLiteral("x.com"), QStringLiteral("shared.com")});
    EXPECT_FALSE(a.model.isGroupingActive(one));
    // Turning a grouping on appends only its missing domains. shared.com is already listed, so
    // only a.com is added.
    a.model.toggleGrouping(one);
    EXPECT_EQ(a.domains.get(), (QStringList{"x.com", "shared.com", "a.com"}));
    EXPECT_TRUE(a.model.isGroupingActive(one));
    // Turning on Two appends b.com, so the list becomes x.com, shared.com, a.com, b.com.
    a.model.toggleGrouping(two);
    EXPECT_TRUE(a.model.isGroupingActive(two));
    // Turning one off removes the shared domain: the other shows as off with its own domain kept.
    a.model.toggleGrouping(one);
    EXPECT_EQ(a.domains.get(), (QStringList{"x.com", "b.com"}));
    EXPECT_FALSE(a.model.isGroupingActive(two));
    // Case matters.
    a.domains.set({QStringLiteral("A.com"), QStringLiteral("shared.com")});
    // Matching is exact. A.com does not count as a.com, so One reads as off.
    EXPECT_FALSE(a.model.isGroupingActive(one));
    // A grouping without domains is always on and toggling it changes nothing.
    EXPECT_TRUE(a.model.isGroupingActive(empty));
    a.model.toggleGrouping(empty);
    EXPECT_EQ(a.domains.get(), (QStringList{"A.com", "shared.com"}));
}

TEST(MainWindowApprovalModel, CustomGroupingsFollowTheBuiltInsAndUnreadableDataKeepsTheList) {
    Approval a;
    EXPECT_EQ(a.model.groupings(), WebsiteGrouping::predefined());
    WebsiteGrouping mine = WebsiteGrouping::makePredefined(QStringLiteral("Mine"), {"m.com"});
    mine.isCustom = true;
    a.stored = QList<WebsiteGrouping>{mine};
    // The reload appends the stored custom groupings after the six built-ins, giving seven in all.
    a.model.loadCustomGroupings();
    ASSERT_EQ(a.model.groupings().size(), 7);
    EXPECT_EQ(a.model.groupings().last(), mine);
    QStringList builtIns;
    for (const auto &g : a.model.groupings().mid(0, 6))
        builtIns << g.name;
    EXPECT_EQ(builtIns, (QStringList{"Social", "Video", "News", "Shopping", "Gaming", "Entertainment"}));
    // When the reader returns nothing on a later load, the groupings already shown are kept, not
    // cut back to the built-ins.
    a.stored = std::nullopt;
    a.model.loadCustomGroupings();
    EXPECT_EQ(a.model.groupings().size(), 7);

    // Through the real store: undecodable data means nothing readable.
    InMemoryUserDefaults defaults;
    WebsiteGroupingStore store(defaults);
    // The JSON parses but the entry lacks the grouping fields, so the store reports that it found
    // nothing readable.
    defaults.setValue(WebsiteGroupingStore::storageKey(), QByteArray("[{\"id\":1}]"));
    EXPECT_EQ(store.loadCustomGroupings(), std::nullopt);
}

TEST(MainWindowBlockedDomainsRules, AddingTrimsLowerCasesAndSkipsWhatIsListed) {
    QStringList domains{QStringLiteral("Reddit.com")};
    // The input is trimmed and lower-cased before it is stored. add returns true when it appended
    // an entry.
    EXPECT_TRUE(MainWindowBlockedDomainsRules::add(domains, QStringLiteral("  YouTube.COM\t")));
    EXPECT_EQ(domains.last(), QStringLiteral("youtube.com"));
    // An exact match of a listed entry returns false and leaves the list unchanged.
    EXPECT_FALSE(MainWindowBlockedDomainsRules::add(domains, QStringLiteral("youtube.com")));
    // An entry that differs only in case is another entry.
    EXPECT_TRUE(MainWindowBlockedDomainsRules::add(domains, QStringLiteral("REDDIT.com")));
    EXPECT_EQ(domains, (QStringList{"Reddit.com", "youtube.com", "reddit.com"}));
    // Typed as an address, kept as the bare host.
    EXPECT_TRUE(MainWindowBlockedDomainsRules::add(domains, QStringLiteral("https://News.example/today?x=1")));
    EXPECT_EQ(domains.last(), QStringLiteral("news.example"));
    // Input that trims to nothing is refused. canAdd gives the same answer without changing a
    // list.
    EXPECT_FALSE(MainWindowBlockedDomainsRules::add(domains, QStringLiteral(" \t ")));
    EXPECT_FALSE(MainWindowBlockedDomainsRules::canAdd(QStringLiteral(" \t ")));
    EXPECT_TRUE(MainWindowBlockedDomainsRules::canAdd(QStringLiteral(" a ")));

    domains = {QStringLiteral("a.com"), QStringLiteral("b.com"), QStringLiteral("a.com")};
    // remove takes out every copy of the entry, not just the first one.
    MainWindowBlockedDomainsRules::remove(domains, QStringLiteral("a.com"));
    EXPECT_EQ(domains, QStringList{QStringLiteral("b.com")});
}

TEST(MainWindowBlockedDomainsRules, TheSameSiteInAnotherSpellingIsNotAddedAgain) {
    // Each pair holds a listed spelling and a typed spelling of the same site. The typed one must
    // be refused and the list left as it was.
    for (const auto &[listed, typed] : sameSiteSpellings) {
        SCOPED_TRACE(typed);
        QStringList domains{QString::fromUtf8(listed)};
        EXPECT_FALSE(MainWindowBlockedDomainsRules::add(domains, QString::fromUtf8(typed)));
        EXPECT_EQ(domains, QStringList{QString::fromUtf8(listed)});
    }
    QStringList domains{QStringLiteral("xn--bcher-kva.de")};
    // A subdomain is a separate site, so it is added. It is stored lower-cased in its Unicode
    // form, not in the listed entry's form.
    EXPECT_TRUE(MainWindowBlockedDomainsRules::add(domains, QStringLiteral("Shop.Bücher.de")));
    EXPECT_EQ(domains, (QStringList{QStringLiteral("xn--bcher-kva.de"), QStringLiteral("shop.bücher.de")}));
}

TEST(MainWindowBlockedDomainsRules, APublicSuffixIsNeverAddedAndSaysWhy) {
    QStringList domains;
    // A bare public ending is refused whether typed plainly, with a wildcard, or as a full
    // address.
    for (const char *suffix : {"com", "*.co.uk", "https://gov.uk/"}) {
        EXPECT_FALSE(MainWindowBlockedDomainsRules::add(domains, QString::fromUtf8(suffix))) << suffix;
        // refusal gives the reason that the view shows for a refused entry.
        EXPECT_TRUE(MainWindowBlockedDomainsRules::refusal(QString::fromUtf8(suffix))
                        .contains(QStringLiteral("is an ending many sites share")))
            << suffix;
    }
    EXPECT_TRUE(domains.isEmpty());
    // An ordinary host gets an empty refusal. Its leading dot is stripped when it is added.
    EXPECT_EQ(MainWindowBlockedDomainsRules::refusal(QStringLiteral(".reddit.com")), QString());
    EXPECT_TRUE(MainWindowBlockedDomainsRules::add(domains, QStringLiteral(".reddit.com")));
    EXPECT_EQ(domains, QStringList{QStringLiteral("reddit.com")});
}

TEST(MainWindowBlockedDomainsRules, CollapsedSummaryAndHeading) {
    // Up to three entries are joined with commas. A fourth entry is dropped and an ellipsis
    // follows the third.
    EXPECT_EQ(MainWindowBlockedDomainsRules::collapsedSummary({"a", "b", "c"}), QStringLiteral("a, b, c"));
    EXPECT_EQ(MainWindowBlockedDomainsRules::collapsedSummary({"a", "b", "c", "d"}), QStringLiteral("a, b, c..."));
    EXPECT_EQ(MainWindowBlockedDomainsRules::collapsedSummary({"a"}), QStringLiteral("a"));
    EXPECT_EQ(MainWindowBlockedDomainsRules::heading(4), QStringLiteral("Blocked Sites (4)"));
}

// Dive start, analysing, running dive, summary

TEST(MainWindowDiveStartRules, PickersAndBadges) {
    QStringList work;
    for (const auto &o : MainWindowDiveStartRules::workOptions())
        work << o.text;
    EXPECT_EQ(work, (QStringList{"25 min", "45 min", "60 min", "90 min"}));
    QStringList cycles;
    for (const auto &o : MainWindowDiveStartRules::cycleOptions())
        cycles << o.text;
    EXPECT_EQ(cycles, (QStringList{"2", "3", "4", "5", "6"}));
    // 7 is not one of the break options, but optionText still formats it in the same "N min" form
    // as the listed ones.
    EXPECT_EQ(MainWindowDiveStartRules::optionText(MainWindowDiveStartRules::breakOptions(), 5, true), QStringLiteral("5 min"));
    EXPECT_EQ(MainWindowDiveStartRules::optionText(MainWindowDiveStartRules::breakOptions(), 7, true), QStringLiteral("7 min"));
    // A flexible mode shows a word in its badge instead of minutes.
    EXPECT_EQ(MainWindowDiveStartRules::durationBadge(DiveMode::floatMode()), QStringLiteral("Flexible"));
    EXPECT_EQ(MainWindowDiveStartRules::durationBadge(DiveMode::quickDip()), QStringLiteral("25m session"));
    EXPECT_EQ(MainWindowDiveStartRules::tabsBadge(DiveMode::quickDip()), QStringLiteral("8 tabs"));
    EXPECT_EQ(MainWindowDiveStartRules::depthBadge(DiveMode::floatMode()), QStringLiteral("Surface"));
}

TEST(MainWindowAnalyzingRules, MessagesByLevelAndBars) {
    // Messages are picked by level, and every level past 3 keeps the last message, as level 9
    // shows.
    EXPECT_EQ(MainWindowAnalyzingRules::message(0), QStringLiteral("Scanning your apps..."));
    EXPECT_EQ(MainWindowAnalyzingRules::message(1), QStringLiteral("Diving deeper..."));
    EXPECT_EQ(MainWindowAnalyzingRules::message(2), QStringLiteral("Curating your workspace..."));
    EXPECT_EQ(MainWindowAnalyzingRules::message(3), QStringLiteral("Setting your focus..."));
    EXPECT_EQ(MainWindowAnalyzingRules::message(9), QStringLiteral("Setting your focus..."));
    // These cases show a bar lit when its first argument does not exceed the second.
    EXPECT_TRUE(MainWindowAnalyzingRules::isBarLit(0, 0));
    EXPECT_FALSE(MainWindowAnalyzingRules::isBarLit(1, 0));
    EXPECT_TRUE(MainWindowAnalyzingRules::isBarLit(3, 3));
    // An empty task is still quoted, so the view shows two quote marks.
    EXPECT_EQ(MainWindowAnalyzingRules::quotedTask(QString()), QStringLiteral("\"\""));
}

TEST(MainWindowActiveDiveRules, TankTimeAndTitlesWithAndWithoutPomodoro) {
    const QDateTime start(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);
    SessionState s;
    s.mode = DiveMode::floatMode();
    s.anchor = QStringLiteral("Read");
    s.startTime = start;
    // The last field turns pomodoro on or off. Here it is off, so the break flag set next must
    // have no effect.
    s.pomodoroConfig = {25, 5, 15, 4, false};
    s.isOnBreak = true; // ignored without pomodoro
    // Sixty-five seconds after the start, the elapsed text reads 1:05. The float mode has no end,
    // so the tank stays full and the time shows as infinite.
    MainWindowActiveDiveDisplay d = MainWindowActiveDiveRules::display(s, start.addSecs(65));
    EXPECT_DOUBLE_EQ(d.oxygenLevel, 1.0);
    EXPECT_EQ(d.timeText, QStringLiteral("∞"));
    EXPECT_FALSE(d.isOnBreak);
    EXPECT_FALSE(d.showsBreakHint);
    EXPECT_EQ(d.titleLine, QStringLiteral("Float"));
    EXPECT_EQ(d.subtitleLine, QStringLiteral("Surface"));
    EXPECT_EQ(d.elapsedText, QStringLiteral("1:05"));
    // Surfacing is allowed in the float mode. The deep dive below turns it off.
    EXPECT_TRUE(d.canSurface);

    // A timed abyss dive a quarter through.
    s.mode = DiveMode::deepDive();
    s.isOnBreak = false;
    // The dive is planned for 90 minutes, and it is checked 90 × 15 = 1350 seconds in, which is
    // 22:30. That leaves 67:30, and 1 − 22.5/90 = 0.75 of the tank.
    s.plannedEndTime = start.addSecs(90 * 60);
    d = MainWindowActiveDiveRules::display(s, start.addSecs(90 * 15));
    EXPECT_DOUBLE_EQ(d.oxygenLevel, 0.75);
    EXPECT_EQ(d.timeText, QStringLiteral("67:30"));
    EXPECT_FALSE(d.canSurface);

    // Pomodoro, no cycle start yet: full tank and the whole dive's time.
    s.pomodoroConfig = {25, 5, 15, 4, true};
    // Pomodoro is on but no cycle start time is set. The tank stays full and the time counts down
    // to the dive's planned end: 90:00 − 1:00 = 89:00.
    d = MainWindowActiveDiveRules::display(s, start.addSecs(60));
    EXPECT_DOUBLE_EQ(d.oxygenLevel, 1.0);
    EXPECT_EQ(d.timeText, QStringLiteral("89:00"));
    // The title counts sessions against the four cycles set in the config.
    EXPECT_EQ(d.titleLine, QStringLiteral("Session 1/4"));
    EXPECT_EQ(d.subtitleLine, QStringLiteral("Deep Dive"));

    // On a break, then the long one.
    s.cycleStartTime = start;
    s.isOnBreak = true;
    // With a cycle start and the break flag set, the break is timed from the cycle start. One
    // minute into five leaves 4:00 and 1 − 1/5 = 0.8 of the tank.
    d = MainWindowActiveDiveRules::display(s, start.addSecs(60));
    EXPECT_EQ(d.titleLine, QStringLiteral("Break"));
    EXPECT_EQ(d.subtitleLine, QStringLiteral("Take a breather"));
    EXPECT_TRUE(d.isOnBreak);
    EXPECT_TRUE(d.showsBreakHint);
    // During a break the anchor stops breathing and shows at half opacity.
    EXPECT_FALSE(d.anchorBreathes);
    EXPECT_DOUBLE_EQ(d.anchorOpacity, 0.5);
    EXPECT_DOUBLE_EQ(d.oxygenLevel, 0.8); // a minute into a five-minute break
    EXPECT_EQ(d.timeText, QStringLiteral("4:00"));
    // At cycle 4, which equals the configured cycle count, the break is titled as the long one.
    s.currentCycle = 4;
    EXPECT_EQ(MainWindowActiveDiveRules::display(s, start.addSecs(60)).titleLine, QStringLiteral("Long Break"));

    // A custom mode names its depth with pomodoro off.
    SessionState custom = s;
    custom.mode.isCustom = true;
    custom.mode.depth = DepthLevel::shallow;
    custom.pomodoroConfig.isEnabled = false;
    EXPECT_EQ(MainWindowActiveDiveRules::display(custom, start).subtitleLine, QStringLiteral("Shallow"));
    EXPECT_EQ(MainWindowActiveDiveRules::soundSymbol(true), QStringLiteral("speaker.wave.2.fill"));
    EXPECT_EQ(MainWindowActiveDiveRules::soundSymbol(false), QStringLiteral("speaker.slash"));
}

TEST(SoundControlRules, UnavailableOnlyWhenNothingPlaysAndTheOutputFailed) {
    using State = SoundControl::State;
    // Each row pairs the two inputs with the expected state and whether the control is enabled.
    const struct {
        bool playing;
        bool unavailable;
        State state;
        bool enabled;
    } cases[] = {
        {true, false, State::playing, true},
        {true, true, State::playing, true}, // playing is the truth
        {false, false, State::off, true},
        {false, true, State::unavailable, false},
    };
    for (const auto &c : cases) {
        const State state = SoundControl::state(c.playing, c.unavailable);
        EXPECT_EQ(state, c.state) << c.playing << c.unavailable;
        EXPECT_EQ(SoundControl::isEnabled(state), c.enabled);
    }
    // The unavailable state gives its reason in the description, while off keeps the plain label.
    EXPECT_EQ(SoundControl::description(State::unavailable),
              QStringLiteral("Sound unavailable: no audio output was found"));
    EXPECT_EQ(SoundControl::description(State::off), QStringLiteral("Sound"));
    EXPECT_EQ(SoundControl::symbol(State::unavailable), QStringLiteral("speaker.slash"));
}

TEST(MainWindowSummaryRules, EncouragementBoundsMilestonesAndTaskLine) {
    // Each count sits on the edge of a band: 0 alone, 1 to 4, 5 to 9, and 10 and up.
    const QList<std::pair<qint64, QString>> bounds{
        {0, QStringLiteral("Perfect focus session! No distractions at all.")},
        {1, QStringLiteral("Great discipline! You stayed on track.")},
        {4, QStringLiteral("Great discipline! You stayed on track.")},
        {5, QStringLiteral("Nice work pushing through those distractions!")},
        {9, QStringLiteral("Nice work pushing through those distractions!")},
        {10, QStringLiteral("Tough session, but you made it. That takes real strength.")},
    };
    for (const auto &[count, text] : bounds)
        EXPECT_EQ(MainWindowSummaryRules::encouragement(count), text) << count;

    // The whole card is compared as a struct for the first milestone. The other milestones check
    // one field each.
    EXPECT_EQ(MainWindowSummaryRules::milestoneCard(FocusMilestone::firstDive),
              (MainWindowSummaryRules::MilestoneCard{QStringLiteral("figure.pool.swim"), QStringLiteral("First Dive!"),
                                               QStringLiteral("Welcome to the depths! Your focus journey begins.")}));
    EXPECT_EQ(MainWindowSummaryRules::milestoneCard(FocusMilestone::hundredHours).symbol,
              QStringLiteral("clock.badge.checkmark.fill"));
    EXPECT_EQ(MainWindowSummaryRules::milestoneCard(FocusMilestone::weekStreak).title, QStringLiteral("7-Day Streak!"));
    EXPECT_EQ(MainWindowSummaryRules::milestoneCard(FocusMilestone::monthStreak).text,
              QStringLiteral("30 days straight. You've mastered focus."));

    // Zero planned tasks gives no task line, so the summary hides it.
    EXPECT_EQ(MainWindowSummaryRules::taskLine(0, 0), std::nullopt);
    EXPECT_EQ(MainWindowSummaryRules::taskLine(2, 5), QStringLiteral("2/5 tasks completed"));
    // All tasks are done only when the completed count reaches the total.
    EXPECT_FALSE(MainWindowSummaryRules::allTasksDone(2, 5));
    EXPECT_TRUE(MainWindowSummaryRules::allTasksDone(5, 5));
}

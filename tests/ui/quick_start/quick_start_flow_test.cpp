/*
 * Drives QuickStartFlow through QuickStartFixture: its initial values and what handleAppear loads,
 * the canStart rule, list modes and hints, app search and panel heights, the manual block and
 * allow lists, domain entry, and the AI analysis with its approval screen on a scripted server,
 * including failure, signed-out use, repeated submits and late answers. It also covers refusals
 * while another dive runs, saved sessions and the static tables of durations, groups and depth
 * captions. Each test builds its own fixture, so settings and stores start fresh. Results are read
 * from the engine's session, its app blocker and tab controller, the captured log and the dismiss
 * count.
 */
#include "quick_start_fixture.h"

#include "blocking/app_blocker.h"
#include "blocking/blocking_settings.h"
#include "blocking/chromium_tab_controller.h"
#include "support/qt_printers.h"
#include "support/site_spellings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Response = ScriptedHttpServer::Response;
using Flow = QuickStartFlow;

namespace {

// Keeps the apps' order, so comparisons against it also check ordering.
QStringList ids(const QList<InstalledApp> &apps) {
    QStringList out;
    for (const InstalledApp &a : apps)
        out << a.appId;
    return out;
}

QStringList names(const QList<InstalledApp> &apps) {
    QStringList out;
    for (const InstalledApp &a : apps)
        out << a.name;
    return out;
}

// Drops order and duplicates, for comparisons where the test does not pin the order; callers
// compare sizes separately where duplicates matter.
QSet<QString> asSet(const QStringList &list) {
    return QSet<QString>(list.cbegin(), list.cend());
}

// Each call gets a fresh QUuid. The abyss depth and tab limit 4 differ from the flow's defaults,
// so a test can tell a saved mode was used unchanged; passing 0 minutes gives an open-ended dive.
DiveMode savedSession(const char *name, qint64 minutes, QStringList apps = {}, QStringList domains = {}) {
    DiveMode mode;
    mode.id = QUuid::createUuid();
    mode.name = QLatin1String(name);
    mode.icon = QStringLiteral("book.fill");
    mode.tagline = QStringLiteral("Saved");
    mode.durationMinutes = minutes;
    mode.tabLimit = 4;
    mode.depth = DepthLevel::abyss;
    mode.blockedAppBundleIDs = std::move(apps);
    mode.blockedDomains = std::move(domains);
    mode.isCustom = true;
    return mode;
}

// Returns an empty list for an unknown name, so a misspelt group makes the expectation empty
// instead of failing here.
QStringList groupDomains(const QString &name) {
    for (const auto &group : Flow::quickBlockGroups())
        if (group.name == name)
            return group.domains;
    return {};
}

} // namespace

// The hotkey setting is turned off before make(), so the flip of useAI between the two checks
// shows handleAppear applying it.
TEST(QuickStartFlow, StartsFromTheInitialValuesAndTheOpeningReadsSettingsAppsAndSavedSessions) {
    QuickStartFixture f;
    f.hotKeys.setUseAIByDefault(false);
    f.savedStore.save({savedSession("Deep reading", 45)});
    Flow &flow = f.make();

    EXPECT_EQ(flow.goal(), QString());
    EXPECT_EQ(flow.duration(), SessionDuration::oneHour);
    EXPECT_TRUE(flow.useAI()); // until the panel comes on screen
    EXPECT_FALSE(flow.isGoalFocused());
    // Social and Video start selected; later tests toggle these to deselect them.
    EXPECT_EQ(flow.blockedGroupings(), (QStringList{QStringLiteral("Social"), QStringLiteral("Video")}));
    EXPECT_FALSE(flow.useAllowList());
    EXPECT_TRUE(flow.selectedApps().isEmpty());
    EXPECT_TRUE(flow.availableApps().isEmpty());
    EXPECT_FALSE(flow.showAdvancedOptions());
    EXPECT_EQ(flow.selectedDepth(), DepthLevel::shallow);
    EXPECT_EQ(flow.tabLimit(), 10);
    EXPECT_FALSE(flow.aiReactiveFocusEnabled());
    EXPECT_TRUE(flow.blockedDomains().isEmpty());
    EXPECT_FALSE(flow.isAnalyzing());
    EXPECT_FALSE(flow.showingApproval());
    EXPECT_FALSE(flow.pendingMode());
    EXPECT_FALSE(flow.aiReasoning());
    EXPECT_TRUE(flow.savedSessions().isEmpty());
    // True even with no sessions loaded; the panel height still treats an empty list as hidden.
    EXPECT_TRUE(flow.showingSavedSessions());

    flow.handleAppear();
    // Available apps are filled here, sorted with plain case-sensitive comparison, so the
    // lower-case "notes" sorts after every capitalised name.
    EXPECT_FALSE(flow.useAI()); // the hotkey setting decides from now on
    // Plain, case-sensitive name order: upper-case initials before "notes".
    EXPECT_EQ(
        names(flow.availableApps()),
        (QStringList{QStringLiteral("Discord"), QStringLiteral("Files"), QStringLiteral("Firefox"),
                     QStringLiteral("Settings"), QStringLiteral("Slack"), QStringLiteral("Spotify"),
                     QStringLiteral("Text Editor"), QStringLiteral("Visual Studio Code"), QStringLiteral("notes")}));
    ASSERT_EQ(flow.savedSessions().size(), 1);
    EXPECT_EQ(flow.savedSessions().constFirst().name, QStringLiteral("Deep reading"));
}

// A name stored as a number makes the saved list unreadable, so the first load yields no sessions.
TEST(QuickStartFlow, UnreadableSavedSessionsAreIgnoredAndLeaveTheListAsItWas) {
    QuickStartFixture f;
    f.dive.defaults.setValue(SavedSessionsStore::storageKey(), QByteArray("[{\"name\": 3}]"));
    Flow &flow = f.open();
    EXPECT_TRUE(flow.savedSessions().isEmpty());
    EXPECT_EQ(flow.panelHeight(), 400); // the section stays hidden and adds nothing

    // A readable store first, then garbage: the second load keeps the one session already shown
    // instead of clearing the list.
    f.savedStore.save({savedSession("One", 25)});
    flow.loadSavedSessions();
    ASSERT_EQ(flow.savedSessions().size(), 1);
    f.dive.defaults.setValue(SavedSessionsStore::storageKey(), QByteArray("not json"));
    flow.loadSavedSessions();
    EXPECT_EQ(flow.savedSessions().size(), 1);
}

// Each case gives a goal, the mode, the list mode, the groups left selected and the apps picked.
// Whitespace-only goals never start; with AI on, a goal alone is enough; a manual block list also
// needs a group or an app; an allow list needs an app, and groups do not count for it.
TEST(QuickStartFlow, CanStartNeedsAGoalAndInManualModeABlockSelection) {
    struct Case {
        const char *goal;
        bool useAI;
        bool allowList;
        QStringList groups;
        QStringList apps;
        bool expected;
    };
    const QStringList defaults{QStringLiteral("Social"), QStringLiteral("Video")};
    const QStringList slack{QStringLiteral("com.tinyspeck.slackmacgap")};
    const Case cases[] = {
        {"", true, false, defaults, {}, false},        {"   ", true, false, defaults, {}, false},
        {" \n\t ", false, false, defaults, {}, false}, {"Write", true, false, defaults, {}, true},
        {"Write", false, false, defaults, {}, true}, // Social and Video come preselected
        {"Write", false, false, {}, {}, false},        {"Write", false, false, {}, slack, true},
        {"Write", false, true, defaults, {}, false}, // groups do not count for the allow list
        {"Write", false, true, {}, slack, true},
    };
    // A fresh fixture per case keeps toggles from one case out of the next.
    for (const Case &c : cases) {
        QuickStartFixture f;
        Flow &flow = f.open();
        flow.setGoal(QString::fromUtf8(c.goal));
        flow.setUseAI(c.useAI);
        flow.setUseAllowList(c.allowList);
        // Social and Video are preselected, so toggling each one missing from the case deselects
        // it.
        for (const QString &g : defaults)
            if (!c.groups.contains(g))
                flow.toggleGrouping(g);
        for (const QString &a : c.apps)
            flow.toggleApp(a);
        // The trace prints the case's goal and flags when the expectation fails.
        EXPECT_EQ(flow.canStart(), c.expected) << c.goal << " ai=" << c.useAI << " allow=" << c.allowList;
        // The additional domains never count as a selection.
        flow.setShowAdvancedOptions(true);
        flow.setNewDomain(QStringLiteral("example.org"));
        flow.addDomain();
        EXPECT_EQ(flow.canStart(), c.expected);
    }
}

// Switching to an allow list clears the picked apps but keeps the selected groups, including News
// added by hand.
TEST(QuickStartFlow, ListModeSwitchEmptiesTheAppsKeepsTheGroupsAndChangesHints) {
    QuickStartFixture f;
    Flow &flow = f.open();
    flow.setUseAI(false);
    EXPECT_EQ(flow.modeHint(), QStringLiteral("Block specific apps and sites"));
    EXPECT_EQ(flow.searchPlaceholder(), QStringLiteral("Search apps to block..."));
    flow.toggleApp(QStringLiteral("com.hnc.Discord"));
    flow.toggleGrouping(QStringLiteral("News"));
    flow.setUseAllowList(true);
    EXPECT_TRUE(flow.selectedApps().isEmpty());
    EXPECT_EQ(flow.blockedGroupings(),
              (QStringList{QStringLiteral("Social"), QStringLiteral("Video"), QStringLiteral("News")}));
    EXPECT_EQ(flow.modeHint(), QStringLiteral("Only these apps allowed, everything else blocked"));
    EXPECT_EQ(flow.searchPlaceholder(), QStringLiteral("Search apps to allow..."));
    EXPECT_EQ(flow.blockSelectionHint(), QStringLiteral("Select at least one app to allow"));
    flow.setUseAllowList(false);
    // With every group deselected and no apps picked, the manual block list has no selection,
    // which changes the hint.
    for (const QString &g : flow.blockedGroupings())
        flow.toggleGrouping(g);
    EXPECT_EQ(flow.blockSelectionHint(), QStringLiteral("Select sites or apps to block"));
    flow.setUseAI(true);
    EXPECT_EQ(flow.modeHint(), QStringLiteral("AI suggests what to block based on your goal"));
}

// Ten extra tools have ids counting up while their names count down, so name order is the reverse
// of insertion order. Search matches case-insensitively, results come in name order, and only the
// first six are shown.
TEST(QuickStartFlow, SearchIsCaseInsensitiveInNameOrderAndShowsAtMostSix) {
    QuickStartFixture f;
    for (int i = 0; i < 10; ++i)
        f.installed << InstalledApp::make(QStringLiteral("org.example.tool%1").arg(i),
                                          QStringLiteral("Tool %1").arg(9 - i), QStringLiteral("productivity"));
    Flow &flow = f.open();
    flow.setUseAI(false);
    EXPECT_TRUE(flow.filteredApps().isEmpty());
    flow.setAppSearchText(QStringLiteral("tOoL"));
    EXPECT_EQ(names(flow.filteredApps()),
              (QStringList{QStringLiteral("Tool 0"), QStringLiteral("Tool 1"), QStringLiteral("Tool 2"),
                           QStringLiteral("Tool 3"), QStringLiteral("Tool 4"), QStringLiteral("Tool 5")}));
    // 580 is the manual form alone, as the empty search below shows; six result rows add 216.
    EXPECT_EQ(flow.panelHeight(), 580 + 216);
    flow.setAppSearchText(QStringLiteral("zzz"));
    EXPECT_TRUE(flow.filteredApps().isEmpty());
    EXPECT_EQ(flow.panelHeight(), 580); // "No apps found" adds no height

    // Selecting keeps the search text; a selection shows as a chip only for an app the panel knows.
    flow.setAppSearchText(QStringLiteral("sla"));
    // The unknown id is kept in the selection although no installed app has it; only the Slack
    // pick shows as a chip.
    flow.toggleApp(QStringLiteral("com.tinyspeck.slackmacgap"));
    flow.toggleApp(QStringLiteral("com.unknown.app"));
    EXPECT_EQ(flow.appSearchText(), QStringLiteral("sla"));
    EXPECT_EQ(names(flow.selectedAppEntries()), QStringList{QStringLiteral("Slack")});
    // Removing the chip's app leaves the unknown id as the only selection.
    flow.removeSelectedApp(QStringLiteral("com.tinyspeck.slackmacgap"));
    EXPECT_EQ(flow.selectedApps(), QStringList{QStringLiteral("com.unknown.app")});
}

// Walks the panel height through saved sessions, AI and manual forms, search rows, chips and
// advanced domains, and checks the window height follows it until it stops at 600.
TEST(QuickStartFlow, HeightsFollowTheCountsAndTheWindowStopsAtSixHundred) {
    QuickStartFixture f;
    f.savedStore.save({savedSession("A", 25), savedSession("B", 25), savedSession("C", 25)});
    Flow &flow = f.open();
    EXPECT_TRUE(flow.useAI());
    EXPECT_EQ(flow.panelHeight(), 552); // 56 × 2 + 40 + 400
    flow.toggleSavedSessions();
    // Collapsing the saved list keeps 32 of its height on top of the 400 form.
    EXPECT_EQ(flow.panelHeight(), 432);
    EXPECT_EQ(flow.windowHeight(), 432);
    f.savedStore.save({});
    flow.loadSavedSessions();
    // An empty store removes the section, leaving the bare 400.
    EXPECT_EQ(flow.panelHeight(), 400);
    EXPECT_EQ(flow.windowHeight(), 400);

    flow.setUseAI(false);
    EXPECT_EQ(flow.panelHeight(), 580);
    EXPECT_EQ(flow.windowHeight(), 580);
    // Eight more installed apps whose names all contain "s app", more than the six search rows
    // shown.
    for (int i = 0; i < 8; ++i)
        f.installed << InstalledApp::make(QStringLiteral("org.example.s%1").arg(i), QStringLiteral("S app %1").arg(i),
                                          QStringLiteral("productivity"));
    // Re-reads the installed list and applies the hotkey setting again, which turns AI back on,
    // hence the second setUseAI(false).
    flow.handleAppear();
    flow.setUseAI(false);
    flow.setAppSearchText(QStringLiteral("s app"));
    flow.toggleApp(QStringLiteral("org.example.s0"));
    // Six result rows add 216 and the one selected chip adds 36.
    EXPECT_EQ(flow.panelHeight(), 580 + 216 + 36);
    flow.setShowAdvancedOptions(true);
    for (int i = 0; i < 7; ++i) {
        flow.setNewDomain(QStringLiteral("site%1.example").arg(i));
        flow.addDomain();
    }
    // 580 + 216 + 36 + 280 + 5 × 24 = 1,232 counted, capped at 850; the window stops at 600 and the form scrolls.
    EXPECT_EQ(flow.panelHeight(), 850);
    EXPECT_EQ(flow.windowHeight(), 600);
    // Back in manual mode the open advanced card and its seven domains count again.
    flow.setUseAI(true); // the manual parts keep their state but add nothing
    EXPECT_EQ(flow.panelHeight(), 400);
    flow.setUseAI(false);
    EXPECT_TRUE(flow.showAdvancedOptions());
    EXPECT_EQ(flow.panelHeight(), 850);
}

// Manual mode with only the preselected Social and Video groups and a ninety-minute duration.
TEST(QuickStartFlow, ManualBlockListWithTheDefaultChipsBlocksSocialAndVideo) {
    QuickStartFixture f;
    Flow &flow = f.open();
    flow.setUseAI(false);
    flow.setGoal(QStringLiteral("  Write the essay "));
    flow.setDuration(SessionDuration::ninetyMinutes);
    flow.startSession();

    ASSERT_TRUE(f.session());
    const SessionState &s = *f.session();
    // The anchor keeps the surrounding spaces, although canStart trims the goal to decide.
    EXPECT_EQ(s.anchor, QStringLiteral("  Write the essay ")); // as typed
    EXPECT_EQ(s.mode.name, QStringLiteral("Quick Focus"));
    EXPECT_EQ(s.mode.icon, QStringLiteral("bolt.fill"));
    EXPECT_EQ(s.mode.tagline, QStringLiteral("Quick manual session"));
    EXPECT_EQ(s.mode.durationMinutes, 90);
    EXPECT_EQ(s.mode.tabLimit, 10);
    EXPECT_EQ(s.mode.depth, DepthLevel::shallow);
    EXPECT_TRUE(s.mode.isCustom);
    EXPECT_TRUE(s.mode.allowedDomains.isEmpty());
    EXPECT_FALSE(s.mode.audioTrack);
    EXPECT_FALSE(s.mode.breakReminderMinutes);
    EXPECT_EQ(s.mode.blockedDomains, groupDomains(QStringLiteral("Social")) + groupDomains(QStringLiteral("Video")));
    EXPECT_EQ(s.mode.blockedAppBundleIDs, Flow::socialAppBundleIDs() + Flow::videoAppBundleIDs());
    // The manual dive carries the default pomodoro config, and no pomodoro line appears in the
    // log.
    EXPECT_EQ(s.pomodoroConfig, (PomodoroConfig{25, 5, 15, 4, false}));
    EXPECT_EQ(s.plannedEndTime, s.startTime.addSecs(90 * 60));
    // The app blocker holds the Social and Video groups' apps combined.
    EXPECT_EQ(f.dive.engine->appBlocker().blockedBundleIDs().size(), 9);
    EXPECT_EQ(f.dive.engine->chromiumTabController().tabLimit(), 10);
    EXPECT_TRUE(f.log->contains(QStringLiteral("🌊 Starting edited dive: Quick Focus - Anchor:   Write the essay ")));
    EXPECT_TRUE(f.log->contains(QStringLiteral("   Allowed: 0 apps")));
    EXPECT_TRUE(f.log->contains(QStringLiteral("   Blocked: 9 apps")));
    EXPECT_FALSE(f.log->anyContains(QStringLiteral("🍅")));
    // Starting a dive asks the panel to close exactly once.
    EXPECT_EQ(f.dismissed, 1);
}

// Social is preselected, so toggling it here turns it off while News and Shopping turn on and
// Video stays; the blocked domains follow the chips' fixed order, not the order of clicks.
TEST(QuickStartFlow, ManualBlockListCollectsGroupsInTheirOrderAndPickedAppsOnce) {
    QuickStartFixture f;
    Flow &flow = f.open();
    flow.setUseAI(false);
    flow.setGoal(QStringLiteral("Study"));
    // Picked in reverse order: domains still follow the chips' order.
    flow.toggleGrouping(QStringLiteral("Shopping"));
    flow.toggleGrouping(QStringLiteral("News"));
    flow.toggleGrouping(QStringLiteral("Social"));
    flow.toggleApp(QStringLiteral("com.tinyspeck.slackmacgap")); // also a social app: listed once
    flow.toggleApp(QStringLiteral("org.mozilla.firefox"));
    flow.startManualSession();
    ASSERT_TRUE(f.session());
    EXPECT_EQ(f.session()->mode.blockedDomains, groupDomains(QStringLiteral("Video")) +
                                                    groupDomains(QStringLiteral("News")) +
                                                    groupDomains(QStringLiteral("Shopping")));
    // The blocked apps are the two picks plus the Video group's apps, four in all; they are
    // compared as a set, so only membership and count are checked.
    const QStringList blocked = f.session()->mode.blockedAppBundleIDs;
    EXPECT_EQ(asSet(blocked),
              asSet(QStringList{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("org.mozilla.firefox")} +
                    Flow::videoAppBundleIDs()));
    EXPECT_EQ(blocked.size(), 4);
}

// The always-allowed list is written straight into the settings key as one id.
TEST(QuickStartFlow, AnAlwaysAllowedAppIsNeitherPickedNorBlockedByAGroup) {
    QuickStartFixture f;
    f.dive.defaults.setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("com.tinyspeck.slackmacgap"));
    Flow &flow = f.open();
    flow.setUseAI(false);
    flow.setGoal(QStringLiteral("Study"));
    EXPECT_TRUE(flow.isAlwaysAllowed(QStringLiteral("com.tinyspeck.slackmacgap")));
    // Picking an always-allowed app is refused, leaving the selection empty.
    flow.toggleApp(QStringLiteral("com.tinyspeck.slackmacgap"));
    EXPECT_TRUE(flow.selectedApps().isEmpty());
    ASSERT_TRUE(flow.isGroupingSelected(QStringLiteral("Social"))); // on by default; Slack is one of its apps
    flow.startManualSession();
    ASSERT_TRUE(f.session());
    // Slack comes with the Social group but is filtered out, while Discord from the same group is
    // still blocked.
    EXPECT_FALSE(f.session()->mode.blockedAppBundleIDs.contains(QStringLiteral("com.tinyspeck.slackmacgap")));
    EXPECT_TRUE(f.session()->mode.blockedAppBundleIDs.contains(QStringLiteral("com.hnc.Discord")));
}

// Spotify is saved as always allowed, and the app's own id is added to the inventory.
TEST(QuickStartFlow, AllowListAllowsThePickedAndNeverBlocksAlwaysAllowedEssentialOrOwnApps) {
    QuickStartFixture f;
    f.alwaysAllowed.setAlwaysAllowedBundleIDs({QStringLiteral("com.spotify.client")});
    f.alwaysAllowed.saveAllowedApps();
    f.installed << app("halvane", "Halvane", "productivity");
    Flow &flow = f.open();
    flow.setUseAI(false);
    flow.setGoal(QStringLiteral("Code"));
    flow.setUseAllowList(true);
    flow.toggleApp(QStringLiteral("com.microsoft.VSCode"));
    flow.toggleApp(QStringLiteral("org.mozilla.firefox"));
    flow.setShowAdvancedOptions(true);
    flow.setNewDomain(QStringLiteral("news.example"));
    flow.addDomain();
    flow.startSession();

    ASSERT_TRUE(f.session());
    // The log counts three allowed apps: the two picks and the app's own id.
    EXPECT_TRUE(f.log->contains(QStringLiteral("   Allowed: 3 apps"))); // the two and Halvane itself
    // Every other app in name order, without Spotify (always allowed), Files and Settings (the desktop's own) and
    // Halvane; the selected groups add no domains to an allow list, the additional domain does.
    EXPECT_EQ(f.session()->mode.blockedAppBundleIDs,
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("com.tinyspeck.slackmacgap"),
                           QStringLiteral("org.gnome.TextEditor"), QStringLiteral("org.example.notes")}));
    EXPECT_EQ(f.session()->mode.blockedDomains, QStringList{QStringLiteral("news.example")});
    EXPECT_EQ(f.dismissed, 1);
}

// Runs once with the advanced card closed before starting and once with it open; depth, tab limit
// and added domains apply only while it is open.
TEST(QuickStartFlow, AdvancedOptionsCountOnlyWhileTheCardIsOpen) {
    for (const bool open : {false, true}) {
        QuickStartFixture f;
        Flow &flow = f.open();
        flow.setUseAI(false);
        flow.setGoal(QStringLiteral("Plan"));
        flow.setShowAdvancedOptions(true);
        flow.setSelectedDepth(DepthLevel::abyss);
        flow.setTabLimit(3);
        // Lowered on adding; being a Video group domain, it does not show up a second time in the
        // mode's domains.
        flow.setNewDomain(QStringLiteral("YouTube.com")); // already in the Video group
        flow.addDomain();
        flow.setNewDomain(QStringLiteral("lichess.org"));
        flow.addDomain();
        flow.setShowAdvancedOptions(open);
        flow.startSession();
        ASSERT_TRUE(f.session());
        const DiveMode &mode = f.session()->mode;
        EXPECT_EQ(mode.depth, open ? DepthLevel::abyss : DepthLevel::shallow);
        EXPECT_EQ(mode.tabLimit, open ? 3 : 10);
        QStringList expected = groupDomains(QStringLiteral("Social")) + groupDomains(QStringLiteral("Video"));
        if (open)
            expected << QStringLiteral("lichess.org");
        EXPECT_EQ(mode.blockedDomains, expected);
        // The tab limit reaches the engine's browser controller, not only the mode.
        EXPECT_EQ(f.dive.engine->chromiumTabController().tabLimit(), open ? 3 : 10);
    }
}

// Values outside 1 to 20 are clamped to the nearest bound.
TEST(QuickStartFlow, TabLimitStaysWithinOneToTwenty) {
    QuickStartFixture f;
    Flow &flow = f.open();
    flow.setTabLimit(0);
    EXPECT_EQ(flow.tabLimit(), 1);
    flow.setTabLimit(35);
    EXPECT_EQ(flow.tabLimit(), 20);
}

// Adding trims, lowers and clears the field; a duplicate or whitespace-only entry is skipped, and
// a duplicate leaves its text in the field.
TEST(QuickStartFlow, AddingDomainsTrimsLowersSkipsDuplicatesAndKeepsTheBareHost) {
    QuickStartFixture f;
    Flow &flow = f.open();
    flow.setNewDomain(QStringLiteral("  \tYouTube.COM "));
    ASSERT_TRUE(flow.canAddDomain());
    flow.addDomain();
    EXPECT_EQ(flow.blockedDomains(), QStringList{QStringLiteral("youtube.com")});
    EXPECT_EQ(flow.newDomain(), QString());

    flow.setNewDomain(QStringLiteral("YOUTUBE.com"));
    flow.addDomain();
    EXPECT_EQ(flow.blockedDomains().size(), 1);
    EXPECT_EQ(flow.newDomain(), QStringLiteral("YOUTUBE.com")); // the field keeps its text

    flow.setNewDomain(QStringLiteral("   "));
    EXPECT_TRUE(flow.canAddDomain()); // the button stays enabled ...
    flow.addDomain();
    EXPECT_EQ(flow.blockedDomains().size(), 1); // ... but nothing is added

    // What the blocker matches is the host: a pasted address keeps only that.
    flow.setNewDomain(QStringLiteral("https://Reddit.com/r/all?x=1"));
    flow.addDomain();
    EXPECT_EQ(flow.blockedDomains(), (QStringList{QStringLiteral("youtube.com"), QStringLiteral("reddit.com")}));

    // removeDomain takes the stored, lower-cased spelling.
    flow.removeDomain(QStringLiteral("youtube.com"));
    EXPECT_EQ(flow.blockedDomains(), QStringList{QStringLiteral("reddit.com")});
    flow.removeDomain(QStringLiteral("reddit.com"));
    EXPECT_TRUE(flow.blockedDomains().isEmpty());
}

// For each pair of spellings of one site, the second is refused as a duplicate of the first and
// stays in the field.
TEST(QuickStartFlow, TheSameSiteInAnotherSpellingIsSkippedAndStaysInTheField) {
    for (const auto &[listed, typed] : sameSiteSpellings) {
        SCOPED_TRACE(typed);
        QuickStartFixture f;
        Flow &flow = f.open();
        flow.setNewDomain(QString::fromUtf8(listed));
        flow.addDomain();
        const QStringList before = flow.blockedDomains();
        ASSERT_EQ(before.size(), 1);
        flow.setNewDomain(QString::fromUtf8(typed));
        flow.addDomain();
        EXPECT_EQ(flow.blockedDomains(), before);
        EXPECT_EQ(flow.newDomain(), QString::fromUtf8(typed));
    }
}

// A wildcard over a public suffix is refused with a reason naming the suffix without its wildcard,
// while a dotted site under that suffix is added without the leading dot.
TEST(QuickStartFlow, APublicSuffixStaysInTheFieldWithTheReasonAndADottedSiteIsAddedAsTheSite) {
    QuickStartFixture f;
    Flow &flow = f.open();
    flow.setNewDomain(QStringLiteral("*.co.uk"));
    flow.addDomain();
    EXPECT_TRUE(flow.blockedDomains().isEmpty());
    EXPECT_EQ(flow.newDomain(), QStringLiteral("*.co.uk"));
    EXPECT_EQ(flow.domainRefusal(), QStringLiteral("\u201Cco.uk\u201D is an ending many sites share, not one site. "
                                                   "Add a site such as example.co.uk."));
    flow.setNewDomain(QStringLiteral(".bbc.co.uk"));
    // Changing the field to an acceptable site clears the reason at once, before any add.
    EXPECT_EQ(flow.domainRefusal(), QString());
    flow.addDomain();
    EXPECT_EQ(flow.blockedDomains(), QStringList{QStringLiteral("bbc.co.uk")});
}

TEST(QuickStartFlow, AnalysisSplitsInstalledAppsMergesGroupDomainsAndShowsTheApproval) {
    // Signed in, so the analysis goes to the scripted server, which answers with VSCode and Xcode
    // allowed, two domains and the Video group.
    QuickStartFixture f({.signedIn = true});
    f.alwaysAllowed.setAlwaysAllowedBundleIDs({QStringLiteral("com.spotify.client")});
    f.alwaysAllowed.saveAllowedApps();
    f.backend->server.enqueue(Response::json(
        200, analysisJson({QStringLiteral("com.microsoft.VSCode"), QStringLiteral("com.apple.dt.Xcode")},
                          {QStringLiteral("reddit.com"), QStringLiteral("youtube.com")}, {QStringLiteral("Video")})));
    Flow &flow = f.open();
    flow.setGoal(QStringLiteral("Write the grant proposal"));
    flow.setDuration(SessionDuration::thirtyMinutes);
    QSignalSpy approval(&flow, &Flow::showingApprovalChanged);
    flow.startSession();
    EXPECT_TRUE(flow.isAnalyzing());
    ASSERT_TRUE(f.waitForAnalysis());

    ASSERT_EQ(f.backend->server.requests().size(), 1);
    EXPECT_EQ(f.backend->server.requests().constFirst().json().value(QStringLiteral("task")).toString(),
              QStringLiteral("Write the grant proposal"));
    // Xcode is not installed: in neither list. Spotify is always allowed though the analysis did not name it.
    EXPECT_EQ(ids(flow.aiAllowedApps()),
              (QStringList{QStringLiteral("com.microsoft.VSCode"), QStringLiteral("com.spotify.client")}));
    // Every installed app not allowed is blocked, in inventory order; unlike the manual allow
    // list, Files and Settings are not spared.
    EXPECT_EQ(ids(flow.aiBlockedApps()),
              (QStringList{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("org.gnome.Nautilus"),
                           QStringLiteral("org.gnome.Settings"), QStringLiteral("org.gnome.TextEditor"),
                           QStringLiteral("com.hnc.Discord"), QStringLiteral("org.mozilla.firefox"),
                           QStringLiteral("org.example.notes")}));
    AITaskAnalyzer::AnalysisResult expected;
    expected.blockedDomains = {QStringLiteral("reddit.com"), QStringLiteral("youtube.com")};
    expected.blockedWebsiteGroups = QStringList{QStringLiteral("Video")};
    // The flow's domains equal the analysis's merge of the named domains and the Video group's,
    // compared as a set and by size so no domain repeats.
    EXPECT_EQ(asSet(flow.aiBlockedDomains()), asSet(expected.allBlockedDomains()));
    EXPECT_EQ(flow.aiBlockedDomains().size(), expected.allBlockedDomains().size());
    EXPECT_EQ(flow.aiReasoning(), QStringLiteral("Writing needs the editor and quiet"));
    ASSERT_TRUE(flow.pendingMode());
    EXPECT_EQ(flow.pendingMode()->name, QStringLiteral("AI Focus"));
    EXPECT_EQ(flow.pendingMode()->icon, QStringLiteral("brain"));
    EXPECT_EQ(flow.pendingMode()->tagline, QStringLiteral("AI-powered focus session"));
    // The menu's thirty minutes win over the analysis's suggested 25.
    EXPECT_EQ(flow.pendingMode()->durationMinutes, 30); // never the suggested 25
    EXPECT_EQ(flow.pendingMode()->tabLimit, 10);
    EXPECT_EQ(flow.pendingMode()->depth, DepthLevel::shallow);
    EXPECT_EQ(flow.pendingMode()->blockedAppBundleIDs, ids(flow.aiBlockedApps()));
    EXPECT_TRUE(flow.showingApproval());
    EXPECT_EQ(approval.count(), 1);
    // The approval screen is 560 tall and nothing has started or been dismissed yet.
    EXPECT_EQ(flow.panelHeight(), 560);
    EXPECT_FALSE(f.session());
    EXPECT_EQ(f.dismissed, 0);

    // Back to the form and forth: the analysed lists stay.
    flow.returnToForm();
    EXPECT_FALSE(flow.showingApproval());
    EXPECT_EQ(flow.panelHeight(), 400);
    EXPECT_EQ(flow.goal(), QStringLiteral("Write the grant proposal"));
    EXPECT_TRUE(flow.pendingMode());
}

// Edits on the approval screen reach the blocker and the browser, while the session's mode keeps
// the app list from the analysis.
TEST(QuickStartFlow, ThePendingDiveTakesTheEditedListsWhileItsModeKeepsTheAnalysis) {
    QuickStartFixture f({.signedIn = true});
    f.backend->server.enqueue(
        Response::json(200, analysisJson({QStringLiteral("com.microsoft.VSCode")}, {QStringLiteral("reddit.com")})));
    Flow &flow = f.open();
    flow.setGoal(QStringLiteral("Draft"));
    flow.startSession();
    ASSERT_TRUE(f.waitForAnalysis());
    ASSERT_TRUE(flow.showingApproval());
    const QStringList analysedBlocked = flow.pendingMode()->blockedAppBundleIDs;
    ASSERT_TRUE(analysedBlocked.contains(QStringLiteral("org.mozilla.firefox")));

    // The approval moves Firefox to the allowed column and adds a domain.
    QList<InstalledApp> blocked = flow.aiBlockedApps();
    QList<InstalledApp> allowed = flow.aiAllowedApps();
    // Firefox is known to be in the blocked list from the assertion above, so the iterator is
    // valid.
    const auto firefox = std::find_if(blocked.begin(), blocked.end(),
                                      [](const InstalledApp &a) { return a.appId == "org.mozilla.firefox"; });
    allowed.append(*firefox);
    blocked.erase(firefox);
    flow.setAiAllowedApps(allowed);
    flow.setAiBlockedApps(blocked);
    flow.setAiBlockedDomains(flow.aiBlockedDomains() + QStringList{QStringLiteral("chess.com")});
    flow.startPendingDive();

    ASSERT_TRUE(f.session());
    EXPECT_EQ(f.session()->anchor, QStringLiteral("Draft"));
    // The mode still lists Firefox as blocked, while the app blocker below does not.
    EXPECT_EQ(f.session()->mode.blockedAppBundleIDs, analysedBlocked);
    EXPECT_FALSE(f.dive.engine->appBlocker().blockedBundleIDs().contains(QStringLiteral("org.mozilla.firefox")));
    EXPECT_EQ(f.dive.engine->appBlocker().blockedBundleIDs(), asSet(ids(blocked)));
    // The browser blocks the edited domains and, as in every dive, the Blocking tab's default ones.
    EXPECT_EQ(f.dive.engine->chromiumTabController().blockedDomains(),
              asSet(QStringList{QStringLiteral("reddit.com"), QStringLiteral("chess.com")} +
                    BlockingSettings::defaultBlockedDomainsDefault()));
    // VSCode from the analysis and Firefox moved by hand make two allowed apps.
    EXPECT_TRUE(f.log->contains(QStringLiteral("   Allowed: 2 apps")));
    EXPECT_EQ(f.dismissed, 1);
}

// With automatic dive on and the server failing, the fallback block list starts a dive without
// showing the approval screen.
TEST(QuickStartFlow, AFailedAnalysisWithAutomaticDiveBlocksCommunicationAndEntertainmentAtOnce) {
    QuickStartFixture f({.signedIn = true});
    f.hotKeys.setAutoDiveAfterAI(true);
    f.alwaysAllowed.setAlwaysAllowedBundleIDs({QStringLiteral("com.hnc.Discord")});
    f.alwaysAllowed.saveAllowedApps();
    f.backend->server.enqueue(Response::text(500, "down"));
    Flow &flow = f.open();
    flow.setGoal(QStringLiteral("Ship it"));
    flow.startSession();
    ASSERT_TRUE(f.waitForAnalysis());

    ASSERT_TRUE(f.session());
    EXPECT_FALSE(flow.showingApproval());
    EXPECT_EQ(f.session()->mode.name, QStringLiteral("AI Focus"));
    EXPECT_EQ(f.session()->anchor, QStringLiteral("Ship it"));
    // The fallback blocks Slack and Spotify but spares Discord because it is always allowed.
    EXPECT_EQ(f.dive.engine->appBlocker().blockedBundleIDs(),
              (QSet<QString>{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.spotify.client")}));
    EXPECT_EQ(f.session()->mode.blockedDomains, fallbackBlockedDomains());
    // A fallback carries no reasoning.
    EXPECT_EQ(flow.aiReasoning(), std::nullopt);
    EXPECT_EQ(f.dismissed, 1);
}

// A backend with no stored session sends no request; the fallback lists Slack, Spotify and Discord
// in inventory order, and the approval screen waits since automatic dive is off.
TEST(QuickStartFlow, SignedOutTheAnalysisFallsBackAndAsksForApproval) {
    QuickStartFixture f; // an account manager without a session
    Flow &flow = f.open();
    flow.setGoal(QStringLiteral("Read"));
    flow.startSession();
    ASSERT_TRUE(f.waitForAnalysis());
    EXPECT_TRUE(flow.showingApproval());
    EXPECT_EQ(flow.aiBlockedDomains(), fallbackBlockedDomains());
    EXPECT_EQ(ids(flow.aiBlockedApps()),
              (QStringList{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.spotify.client"),
                           QStringLiteral("com.hnc.Discord")}));
    EXPECT_TRUE(f.backend->server.requests().isEmpty());
}

// The first answer is delayed 300 ms so the repeat submits land during the analysis; the second
// scripted answer is used only if a second request is made.
TEST(QuickStartFlow, ReturnDuringAnAnalysisOrOnTheApprovalDoesNothing) {
    QuickStartFixture f({.signedIn = true});
    Response slow = Response::json(200, analysisJson({QStringLiteral("com.microsoft.VSCode")}, {}));
    slow.delayMs = 300;
    f.backend->server.enqueue(slow);
    f.backend->server.enqueue(Response::json(200, analysisJson({}, {QStringLiteral("second.example")})));
    Flow &flow = f.open();
    flow.setGoal(QStringLiteral("Review"));
    flow.submit();
    ASSERT_TRUE(flow.isAnalyzing());
    flow.submit();
    // None of these repeats starts a dive or a request, even after switching to manual mode.
    flow.startSession(); // the button path while disabled: one analysis at a time
    flow.setUseAI(false);
    flow.submit(); // nor a manual dive while the analysis runs
    EXPECT_FALSE(f.session());
    // AI is turned back on so the approval screen appears when the answer arrives.
    flow.setUseAI(true);
    ASSERT_TRUE(f.waitForAnalysis());
    ASSERT_TRUE(flow.showingApproval());
    const QList<InstalledApp> shown = flow.aiAllowedApps();

    // Submitting on the approval screen sends no request, keeps the lists and starts nothing; the
    // short wait gives a stray request time to show.
    flow.submit(); // Return on the approval screen
    QTest::qWait(100);
    EXPECT_EQ(f.backend->server.requests().size(), 1);
    EXPECT_FALSE(flow.isAnalyzing());
    EXPECT_EQ(flow.aiAllowedApps(), shown);
    EXPECT_FALSE(f.session());
    EXPECT_EQ(f.dismissed, 0);

    // Back on the form, Return analyses again.
    flow.returnToForm();
    // The second scripted answer, with second.example, proves a new request was made.
    flow.submit();
    ASSERT_TRUE(f.waitForAnalysis());
    EXPECT_EQ(flow.aiBlockedDomains(), QStringList{QStringLiteral("second.example")});
}

// In manual mode with reactive focus on, starting runs an analysis instead of a Quick Focus dive;
// the pending dive then uses the AI defaults, not the advanced depth and tab limit.
TEST(QuickStartFlow, ReactiveFocusTurnsTheManualStartIntoAnAnalysisWithDefaults) {
    QuickStartFixture f({.signedIn = true});
    f.backend->server.enqueue(Response::json(200, analysisJson({QStringLiteral("com.microsoft.VSCode")}, {})));
    Flow &flow = f.open();
    flow.setUseAI(false);
    flow.setGoal(QStringLiteral("Refactor"));
    flow.setShowAdvancedOptions(true);
    flow.setSelectedDepth(DepthLevel::abyss);
    flow.setTabLimit(2);
    flow.setAiReactiveFocusEnabled(true);
    EXPECT_EQ(flow.reactiveFocusCaption(), QStringLiteral("AI suggests additional blocks based on task"));
    flow.startSession();
    EXPECT_FALSE(f.session()); // no Quick Focus dive
    EXPECT_EQ(f.dismissed, 0); // the panel stays open
    ASSERT_TRUE(f.waitForAnalysis());
    ASSERT_TRUE(flow.showingApproval());
    flow.startPendingDive();
    ASSERT_TRUE(f.session());
    EXPECT_EQ(f.session()->mode.name, QStringLiteral("AI Focus"));
    EXPECT_EQ(f.session()->mode.tabLimit, 10);
    EXPECT_EQ(f.session()->mode.depth, DepthLevel::shallow);
}

// The flow is destroyed while its request waits 200 ms on the server; waiting 500 ms lets the
// answer arrive, and even with automatic dive on no session starts.
TEST(QuickStartFlow, AnAnswerArrivingAfterThePanelClosedIsDropped) {
    QuickStartFixture f({.signedIn = true});
    f.hotKeys.setAutoDiveAfterAI(true);
    Response slow = Response::json(200, analysisJson({}, {}));
    slow.delayMs = 200;
    f.backend->server.enqueue(slow);
    f.open().setGoal(QStringLiteral("Late"));
    f.flow->startSession();
    // Waiting for the request ensures the flow is destroyed only after its analysis began.
    ASSERT_TRUE(f.backend->server.waitForRequests(1));
    f.flow.reset(); // the panel closed
    QTest::qWait(500);
    EXPECT_FALSE(f.session());
}

// The services are copied from a first flow and given a showRunningDive callback, then a second
// flow replaces it; its dismiss lambda captures the fixture by reference.
TEST(QuickStartFlow, WithADiveRunningDiveInSaysSoAndOffersToShowIt) {
    QuickStartFixture f;
    f.dive.start(DiveMode::quickDip(), QStringLiteral("First"));
    const QUuid first = f.session()->id;
    int shown = 0;
    QuickStartFlow::Services services = f.make().services();
    services.showRunningDive = [&shown] { ++shown; };
    f.flow = std::make_unique<QuickStartFlow>(*f.dive.engine, services, [&f] { ++f.dismissed; });
    f.flow->handleAppear();
    f.flow->setUseAI(false);
    f.flow->setGoal(QStringLiteral("Second"));
    EXPECT_FALSE(f.flow->showsRunningDive());
    // With another dive running, starting is refused: the first session stays and the panel shows
    // the running-dive note instead of closing.
    f.flow->startSession();
    EXPECT_EQ(f.session()->id, first);
    EXPECT_EQ(f.session()->anchor, QStringLiteral("First"));
    EXPECT_EQ(f.dismissed, 0) << "the panel stays and says why nothing started";
    EXPECT_TRUE(f.flow->showsRunningDive());

    // A saved session is refused the same way.
    f.flow->startSavedSession(savedSession("Saved", 25));
    EXPECT_EQ(f.session()->id, first);
    EXPECT_EQ(f.dismissed, 0);

    // "Show Dive" brings the dive into view and closes the panel.
    f.flow->showRunningDive();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(f.dismissed, 1);

    // Once that dive is over the note goes, and Dive In starts a dive again.
    f.dive.engine->surface(true);
    f.dive.advance(DiveManager::completionDelay + 0.1);
    EXPECT_FALSE(f.session());
    EXPECT_FALSE(f.flow->showsRunningDive());
    // The engine's pending session summary is cleared before Dive In is tried again.
    f.dive.engine->setPendingSessionSummary(std::nullopt);
    f.flow->startSession();
    ASSERT_TRUE(f.session());
    EXPECT_EQ(f.session()->anchor, QStringLiteral("Second"));
}

// A review whose Dive In meets a dive started from another window steps aside for it, and comes back with the user's
// edits once that dive is over; a new goal typed meanwhile makes it a set-up of the past.
TEST(QuickStartFlow, AReviewRefusedWhileAnotherDiveRunsComesBackWithItsEditsAfterIt) {
    // Runs once with the goal untouched and once with it edited while the other dive runs; only
    // the first brings the approval screen back with its edits.
    for (const bool goalEdited : {false, true}) {
        SCOPED_TRACE(goalEdited ? "goal edited meanwhile" : "left as it was");
        QuickStartFixture f({.signedIn = true});
        f.backend->server.enqueue(Response::json(
            200, analysisJson({QStringLiteral("com.microsoft.VSCode")}, {QStringLiteral("reddit.com")})));
        Flow &flow = f.open();
        flow.setGoal(QStringLiteral("Draft"));
        flow.startSession();
        ASSERT_TRUE(f.waitForAnalysis());
        ASSERT_TRUE(flow.showingApproval());
        flow.setAiBlockedDomains(flow.aiBlockedDomains() + QStringList{QStringLiteral("chess.com")});
        const QStringList edited = flow.aiBlockedDomains();

        // A dive started outside the flow takes the engine before the reviewed dive is started.
        f.dive.start(DiveMode::quickDip(), QStringLiteral("Elsewhere"));
        flow.startPendingDive();
        EXPECT_EQ(f.session()->anchor, QStringLiteral("Elsewhere"));
        EXPECT_FALSE(flow.showingApproval());
        EXPECT_TRUE(flow.showsRunningDive());
        if (goalEdited)
            flow.setGoal(QStringLiteral("Something else"));

        f.dive.engine->surface(true);
        f.dive.advance(DiveManager::completionDelay + 0.1);
        ASSERT_FALSE(f.session());
        EXPECT_FALSE(flow.showsRunningDive());
        // An edited goal drops the review, so the approval screen does not return.
        EXPECT_EQ(flow.showingApproval(), !goalEdited);
        if (goalEdited)
            continue;
        EXPECT_EQ(flow.aiBlockedDomains(), edited);
        f.dive.engine->setPendingSessionSummary(std::nullopt);
        flow.startPendingDive();
        ASSERT_TRUE(f.session());
        EXPECT_EQ(f.session()->anchor, QStringLiteral("Draft"));
        EXPECT_TRUE(f.dive.engine->chromiumTabController().blockedDomains().contains(QStringLiteral("chess.com")));
    }
}

// The goal and duration typed in the form are ignored; the saved mode starts as stored, anchored
// by its name.
TEST(QuickStartFlow, ASavedSessionStartsUnchangedWithItsNameAsAnchor) {
    QuickStartFixture f;
    const DiveMode saved = savedSession("Morning pages", 0, {QStringLiteral("com.hnc.Discord")},
                                        {QStringLiteral("a.example"), QStringLiteral("b.example")});
    f.savedStore.save({saved});
    Flow &flow = f.open();
    flow.setGoal(QStringLiteral("ignored"));
    flow.setDuration(SessionDuration::fourHours);
    flow.startSavedSession(flow.savedSessions().constFirst());
    ASSERT_TRUE(f.session());
    const SessionState &s = *f.session();
    EXPECT_EQ(s.anchor, QStringLiteral("Morning pages"));
    EXPECT_EQ(s.mode.id, saved.id);
    EXPECT_EQ(s.mode.toJson(), saved.toJson());
    // Zero minutes in the saved mode gives a dive with no planned end.
    EXPECT_FALSE(s.plannedEndTime); // open-ended
    // The saved mode's tab limit of 4 reaches the browser controller.
    EXPECT_EQ(f.dive.engine->chromiumTabController().tabLimit(), 4);
    EXPECT_TRUE(f.log->contains(QStringLiteral("   Allowed: 0 apps")));
    EXPECT_TRUE(f.log->contains(QStringLiteral("   Blocked: 1 apps")));
    EXPECT_EQ(f.dismissed, 1);
}

// Without an analysis there is no pending mode, so starting does nothing and the panel stays open.
TEST(QuickStartFlow, APendingDiveWithoutAnAnalysisDoesNothing) {
    QuickStartFixture f;
    Flow &flow = f.open();
    flow.startPendingDive();
    EXPECT_FALSE(f.session());
    EXPECT_EQ(f.dismissed, 0);
    // taskText replaces only an empty goal; whitespace passes through unchanged.
    EXPECT_EQ(Flow::taskText(QString()), QStringLiteral("Focus session"));
    EXPECT_EQ(Flow::taskText(QStringLiteral("  ")), QStringLiteral("  "));
}

// The eight durations in menu order, each with its label and minutes.
TEST(SessionDuration, LabelsAndMinutesInMenuOrder) {
    const QStringList labels{QStringLiteral("15 minutes"), QStringLiteral("30 minutes"), QStringLiteral("45 minutes"),
                             QStringLiteral("1 hour"),     QStringLiteral("1.5 hours"),  QStringLiteral("2 hours"),
                             QStringLiteral("3 hours"),    QStringLiteral("4 hours")};
    const QList<int> mins{15, 30, 45, 60, 90, 120, 180, 240};
    ASSERT_EQ(allSessionDurations().size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(label(allSessionDurations()[i]), labels[i]);
        EXPECT_EQ(minutes(allSessionDurations()[i]), mins[i]);
    }
}

// The four quick block groups in chip order; comparing each set's size to its count shows no group
// lists a domain twice.
TEST(QuickStartFlow, QuickBlockGroupsKeepTheirNamesSymbolsAndCounts) {
    const auto &groups = Flow::quickBlockGroups();
    ASSERT_EQ(groups.size(), 4);
    const QStringList expectedNames{QStringLiteral("Social"), QStringLiteral("Video"), QStringLiteral("News"),
                                    QStringLiteral("Shopping")};
    const QStringList expectedIcons{QStringLiteral("bubble.left.and.bubble.right.fill"),
                                    QStringLiteral("play.rectangle.fill"), QStringLiteral("newspaper.fill"),
                                    QStringLiteral("cart.fill")};
    const QList<int> counts{6, 4, 4, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(groups[i].name, expectedNames[i]);
        EXPECT_EQ(groups[i].icon, expectedIcons[i]);
        EXPECT_EQ(groups[i].domains.size(), counts[i]);
        EXPECT_EQ(asSet(groups[i].domains).size(), counts[i]);
    }
    EXPECT_EQ(Flow::depthCaption(DepthLevel::surface), QStringLiteral("Gentle nudges - can surface anytime"));
    EXPECT_EQ(Flow::depthCaption(DepthLevel::shallow), QStringLiteral("30 second delay to surface"));
    EXPECT_EQ(Flow::depthCaption(DepthLevel::abyss), QStringLiteral("Committed dive - no early surfacing"));
}

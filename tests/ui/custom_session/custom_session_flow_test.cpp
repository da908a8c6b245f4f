/*
 * Drives CustomSessionFlow through its public calls as a host would: build it through the fixture,
 * call appear(), then set texts, toggle choices and trigger actions. Checks go through getters,
 * signal spies, the host calls the fixture recorded and what landed in the in-memory defaults. The
 * tests cover the opening defaults, slider rounding and clamping, app choices against
 * always-allowed apps, domain and grouping editing with normalisation and refusals, the start
 * action and saving reusable sessions. Each test builds its own fixture, and only the spelling
 * test shares one across loop iterations, with a new flow per pair.
 */
#include "custom_session_fixture.h"

#include "platform/stored_json.h"
#include "support/qt_printers.h"
#include "support/site_spellings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace halvane::test {
namespace {

// Keeps list order, so comparisons check the order of apps as well as which are present.
QStringList ids(const QList<InstalledApp> &apps) {
    QStringList list;
    for (const InstalledApp &app : apps)
        list.append(app.appId);
    return list;
}

// Session names in stored order, used to check where saves and deletes put each entry.
QStringList sessionNames(const QList<DiveMode> &sessions) {
    QStringList names;
    for (const DiveMode &session : sessions)
        names.append(session.name);
    return names;
}

// The seven domains the flow is expected to start with; later tests build their expected lists by
// appending to this one in order.
const QStringList kFallback{"facebook.com", "instagram.com", "twitter.com", "tiktok.com",
                            "snapchat.com", "reddit.com",    "youtube.com"};

// makeFlow passes an empty anchor and 25 minutes, so every value here is the opening state.
TEST(CustomSessionFlow, OpensFromThePopoverWithTheDefaults) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    EXPECT_EQ(flow->anchor(), QString());
    EXPECT_EQ(flow->durationMinutes(), 25);
    EXPECT_FALSE(flow->isFlexibleDuration());
    QList<qint64> highlighted;
    // Collects each preset the flow marks selected; exactly one, 25, is expected.
    for (const qint64 preset : CustomSessionFlow::durationPresets()) {
        if (flow->isPresetSelected(preset))
            highlighted.append(preset);
    }
    EXPECT_EQ(highlighted, QList<qint64>{25});
    EXPECT_EQ(flow->selectedDepth(), DepthLevel::shallow);
    EXPECT_EQ(CustomSessionFlow::depthDescription(flow->selectedDepth()), "30 second delay to surface");
    EXPECT_EQ(flow->tabLimit(), 10);
    EXPECT_TRUE(flow->aiReactiveFocusEnabled());
    EXPECT_EQ(CustomSessionFlow::aiDescription(true),
              "AI will suggest additional apps and websites to block based on your task");
    EXPECT_TRUE(flow->blockedAppIDs().isEmpty());
    EXPECT_TRUE(flow->showsNoAppsText());
    EXPECT_EQ(flow->blockedDomains(), kFallback);
    EXPECT_EQ(flow->individualDomainsHeading(), "Individual Domains (7)");
    EXPECT_EQ(flow->installedApps(), fx.apps);
    EXPECT_FALSE(flow->canStart());
    EXPECT_EQ(flow->mainButtonTitle(), "Review with AI");
    EXPECT_EQ(CustomSessionFlow::durationPresets(), (QList<qint64>{15, 25, 45, 60, 90}));
    EXPECT_EQ(CustomSessionFlow::presetLabel(45), "45m");
    EXPECT_EQ(CustomSessionFlow::durationLabel(25), "25 min");
}

TEST(CustomSessionFlow, TheInitialDurationReplacesTwentyFiveUnchanged) {
    struct Case {
        qint64 initial;
        qint64 expected;
        bool anyPresetHighlighted;
    };
    // Off-preset durations (40, 7, 500) are kept as given and highlight no preset; 500 stays 500
    // even though the slider tops out at 120, so the initial value is not clamped.
    for (const Case &c :
         {Case{25, 25, true}, Case{40, 40, false}, Case{7, 7, false}, Case{90, 90, true}, Case{500, 500, false}}) {
        SCOPED_TRACE(c.initial);
        CustomSessionFixture fx;
        auto flow = fx.makeFlow(QString(), c.initial);
        EXPECT_EQ(flow->durationMinutes(), c.expected);
        bool any = false;
        for (const qint64 preset : CustomSessionFlow::durationPresets())
            any = any || flow->isPresetSelected(preset);
        EXPECT_EQ(any, c.anyPresetHighlighted);
    }
}

// The host switches to the form again (the main window keeps it): fresh inventory and groupings, but what the user
// typed and chose stays.
TEST(CustomSessionFlow, AppearingAgainRefreshesTheListsButNeverOverwritesWhatTheUserTyped) {
    CustomSessionFixture fx;
    // Built directly instead of through makeFlow so the state before the first appear() can be
    // checked.
    CustomSessionFlow flow(fx.host("Write the report", 40), fx.dependencies());
    EXPECT_EQ(flow.anchor(), QString()); // nothing before the form is on screen
    flow.appear();
    EXPECT_EQ(flow.anchor(), "Write the report");
    EXPECT_EQ(flow.durationMinutes(), 40);
    EXPECT_EQ(fx.inventoryReads, 1);

    flow.setAnchor("Plan the sprint");
    flow.selectPreset(60);
    flow.toggleBlockedApp("com.hnc.Discord");
    // Inventory and stored groupings change after the first appear(); the second appear() must
    // pick both up while the anchor, preset and app choice made above stay.
    fx.apps.append(InstalledApp::make("org.gnome.Maps", "Maps", "utilities"));
    const WebsiteGrouping stored{QUuid::createUuid(), "Chat", {"slack.com"}, true};
    fx.groupings.saveCustomGroupings({stored});

    flow.appear();
    EXPECT_EQ(flow.anchor(), "Plan the sprint");
    EXPECT_EQ(flow.durationMinutes(), 60);
    EXPECT_EQ(flow.blockedAppIDs(), QSet<QString>{"com.hnc.Discord"});
    EXPECT_EQ(fx.inventoryReads, 2);
    EXPECT_EQ(flow.installedApps(), fx.apps);
    EXPECT_EQ(flow.customGroupings(), QList<WebsiteGrouping>{stored});
    EXPECT_EQ(flow.appearanceCount(), 2);
}

TEST(CustomSessionFlow, UnreadableStoredGroupingsLeaveTheListAsItWas) {
    CustomSessionFixture fx;
    const WebsiteGrouping stored{QUuid::createUuid(), "Chat", {"slack.com"}, true};
    fx.groupings.saveCustomGroupings({stored});
    auto flow = fx.makeFlow();
    ASSERT_EQ(flow->customGroupings().size(), 1);
    // Overwrites the stored groupings key with JSON this test treats as unreadable; appear() is
    // expected to keep the previous list rather than empty it.
    fx.defaults.setValue("customWebsiteGroupings", QByteArray(R"([{"id":"x","name":"broken"}])"));
    flow->appear();
    EXPECT_EQ(flow->customGroupings(), QList<WebsiteGrouping>{stored});
}

TEST(CustomSessionFlow, SlidersWriteWholeStepsInsideTheirRanges) {
    struct Case {
        double value;
        qint64 minutes;
        qint64 tabs;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Duration snaps to a multiple of 5 inside 5..120: 7.4 gives 5, 7.6 gives 10, 62.4 gives 60,
    // 117.6 gives 120 and 500 clamps to 120. The tab limit rounds to a whole number inside 1..20:
    // 4.9 gives 5, 7.4 gives 7, 7.6 gives 8 and 30 clamps to 20. Zero, negative and NaN inputs
    // land on each range's minimum.
    for (const Case &c : {Case{0, 5, 1}, Case{4.9, 5, 5}, Case{5, 5, 5}, Case{7.4, 5, 7}, Case{7.6, 10, 8},
                          Case{30, 30, 20}, Case{62.4, 60, 20}, Case{117.6, 120, 20}, Case{120, 120, 20},
                          Case{500, 120, 20}, Case{-3, 5, 1}, Case{nan, 5, 1}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CustomSessionFlow::durationFromSlider(c.value), c.minutes);
        EXPECT_EQ(CustomSessionFlow::tabLimitFromSlider(c.value), c.tabs);
    }
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    // 30 is not a preset, so after this slider move no preset may stay highlighted.
    flow->setDurationFromSlider(30);
    EXPECT_EQ(flow->durationMinutes(), 30);
    for (const qint64 preset : CustomSessionFlow::durationPresets())
        EXPECT_FALSE(flow->isPresetSelected(preset)) << preset;
    flow->setTabLimitFromSlider(1);
    EXPECT_EQ(flow->tabLimit(), 1);
}

TEST(CustomSessionFlow, FlexibleKeepsTheMinutesAndBuildsOpenEndedModes) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    flow->selectPreset(45);
    // Flexible writes 0 minutes into built modes and saved sessions but leaves durationMinutes at
    // 45, so switching flexible off restores 45 without any new input.
    flow->setFlexibleDuration(true);
    EXPECT_EQ(flow->durationMinutes(), 45);
    EXPECT_EQ(flow->buildMode().durationMinutes, 0);
    EXPECT_EQ(flow->buildSavedSession("Open").durationMinutes, 0);
    flow->setFlexibleDuration(false);
    EXPECT_EQ(flow->buildMode().durationMinutes, 45);
}

TEST(CustomSessionFlow, DepthCardsAndTheAISwitchChangeTheirTexts) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    // The spy lets the test check that reselecting the current depth emits nothing and a real
    // change emits once.
    QSignalSpy depth(flow.get(), &CustomSessionFlow::depthChanged);
    flow->selectDepth(DepthLevel::shallow); // the selected card again
    EXPECT_EQ(depth.count(), 0);
    flow->selectDepth(DepthLevel::abyss);
    EXPECT_EQ(depth.count(), 1);
    EXPECT_EQ(CustomSessionFlow::depthDescription(flow->selectedDepth()), "Committed dive - no early surfacing");
    EXPECT_EQ(CustomSessionFlow::depthDescription(DepthLevel::surface), "Gentle nudges - can surface anytime");
    EXPECT_EQ(CustomSessionFlow::depthSymbol(DepthLevel::surface), "water.waves");
    EXPECT_EQ(CustomSessionFlow::depthSymbol(DepthLevel::shallow), "figure.pool.swim");
    EXPECT_EQ(CustomSessionFlow::depthSymbol(DepthLevel::abyss), "water.waves.and.arrow.down");

    flow->setAnchor("Inbox");
    // The first start runs with AI on; after AI is switched off the title reads Start Dive and the
    // second start records useAI false.
    flow->startCustomSession();
    flow->setAIReactiveFocusEnabled(false);
    EXPECT_EQ(CustomSessionFlow::aiDescription(flow->aiReactiveFocusEnabled()),
              "Only your manual configuration will be used - no AI suggestions");
    EXPECT_EQ(flow->mainButtonTitle(), "Start Dive");
    flow->startCustomSession();
    ASSERT_EQ(fx.analyzed.size(), 2);
    EXPECT_TRUE(fx.analyzed.at(0).useAI);
    EXPECT_FALSE(fx.analyzed.at(1).useAI);
    // The mode is the same apart from its id.
    DiveMode first = fx.analyzed.at(0).mode;
    DiveMode second = fx.analyzed.at(1).mode;
    // Each build gets a fresh id; once one id is copied over the other, the JSON must match, so
    // the AI flag reaches the host only as the separate argument.
    EXPECT_NE(first.id, second.id);
    first.id = second.id;
    EXPECT_EQ(first.toJson(), second.toJson());
}

TEST(CustomSessionFlow, AnAlwaysAllowedAppShowsAllowedAndCannotBeChosen) {
    CustomSessionFixture fx;
    fx.alwaysAllowed = {QStringLiteral("com.hnc.Discord")};
    auto flow = fx.makeFlow();
    // Opens the app picker before the choices are made.
    flow->toggleAppPicker();
    EXPECT_EQ(flow->alwaysAllowedAppIDs(), QSet<QString>{"com.hnc.Discord"});
    // Toggling an always-allowed app is ignored, so only the other app ends up chosen, both in the
    // id set and in the built mode.
    flow->toggleBlockedApp("com.hnc.Discord");
    flow->toggleBlockedApp("org.gnome.Terminal");
    EXPECT_EQ(flow->blockedAppIDs(), QSet<QString>{"org.gnome.Terminal"});
    EXPECT_EQ(flow->buildMode().blockedAppBundleIDs, QStringList{"org.gnome.Terminal"});
}

// Slack chosen, then allowed in Settings while the form stays: it shows locked as allowed with a note, is never
// counted as blocked, and the choice stays (in the built mode too) until the user removes it.
TEST(CustomSessionFlow, AChoiceSettingsAllowedSinceStaysShownLockedWithANote) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    flow->toggleBlockedApp("com.tinyspeck.slackmacgap");
    flow->toggleBlockedApp("com.hnc.Discord");
    EXPECT_TRUE(flow->keptAllowedApps().isEmpty());
    EXPECT_EQ(flow->keptAllowedNote(), "");

    // Two apps become always allowed after the choices were made: one of them is already chosen,
    // the other never was.
    fx.alwaysAllowed = {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.spotify.client")};
    QSignalSpy changes(flow.get(), &CustomSessionFlow::blockedAppsChanged);
    // appear() reads the new set and emits blockedAppsChanged once. The chosen app now counts as
    // kept rather than blocked, yet the built mode still lists both ids, in inventory order.
    flow->appear();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(ids(flow->blockedInstalledApps()), QStringList{"com.hnc.Discord"});
    EXPECT_EQ(ids(flow->keptAllowedApps()), QStringList{"com.tinyspeck.slackmacgap"});
    // The note names the kept app by its display name.
    EXPECT_EQ(flow->keptAllowedNote(), "Slack is always allowed (Settings › Blocking), so no dive blocks it.");
    EXPECT_EQ(flow->buildMode().blockedAppBundleIDs, (QStringList{"com.hnc.Discord", "com.tinyspeck.slackmacgap"}));

    // The locked row takes no click; its chip's cross drops the choice.
    flow->toggleBlockedApp("com.spotify.client");
    // The click on the newly allowed app that was never chosen is ignored, so the set keeps the
    // two earlier choices.
    EXPECT_EQ(flow->blockedAppIDs(), (QSet<QString>{"com.hnc.Discord", "com.tinyspeck.slackmacgap"}));
    // Removing through the chip drops the kept choice, and with nothing kept the note goes empty.
    flow->removeBlockedApp("com.tinyspeck.slackmacgap");
    EXPECT_TRUE(flow->keptAllowedApps().isEmpty());
    EXPECT_EQ(flow->keptAllowedNote(), "");

    // Only kept ones: nothing blocked, yet the chips and the note show, never "No apps blocked".
    flow->removeBlockedApp("com.hnc.Discord");
    // The allowed set is cleared so both apps can be chosen, then restored without another
    // appear(); the checks below expect the getters to see the restored set at once.
    fx.alwaysAllowed.clear();
    flow->toggleBlockedApp("com.tinyspeck.slackmacgap");
    flow->toggleBlockedApp("com.spotify.client");
    fx.alwaysAllowed = {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.spotify.client")};
    EXPECT_TRUE(flow->blockedInstalledApps().isEmpty());
    EXPECT_FALSE(flow->showsNoAppsText());
    // With two kept apps the names are joined with and, and the pronoun becomes them.
    EXPECT_EQ(flow->keptAllowedNote(),
              "Slack and Spotify are always allowed (Settings › Blocking), so no dive blocks them.");
}

TEST(CustomSessionFlow, ChosenAppsShowInInventoryOrderAndTheSearchIgnoresCase) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    flow->toggleAppPicker();
    EXPECT_FALSE(flow->showsNoAppsText()); // picker open, nothing chosen: nothing in its place
    flow->toggleBlockedApp("org.gnome.Terminal");
    flow->toggleBlockedApp("com.hnc.Discord");
    flow->toggleBlockedApp("com.example.gone"); // not installed: kept, but no chip
    EXPECT_TRUE(flow->showingAppPicker());
    // Chips follow inventory order, not the order of choosing: the second app chosen comes first
    // here.
    EXPECT_EQ(ids(flow->blockedInstalledApps()), (QStringList{"com.hnc.Discord", "org.gnome.Terminal"}));

    flow->toggleBlockedApp("org.gnome.Terminal"); // a chosen row again
    flow->removeBlockedApp("com.hnc.Discord");    // a chip's cross
    EXPECT_TRUE(flow->blockedInstalledApps().isEmpty());
    // The id that is not installed survives removal of the installed ones because it has no chip
    // or row to clear it.
    EXPECT_EQ(flow->blockedAppIDs(), QSet<QString>{"com.example.gone"});
    flow->toggleAppPicker();
    EXPECT_FALSE(flow->showsNoAppsText()); // a missing app still counts as chosen
    EXPECT_EQ(flow->buildMode().blockedAppBundleIDs, QStringList{"com.example.gone"});
    flow->removeBlockedApp("com.example.gone");
    EXPECT_TRUE(flow->showsNoAppsText());

    struct Case {
        QString search;
        QStringList found;
    };
    // Search matches display names only and ignores case. SL and office match inside names, a
    // category word and an id prefix find nothing, an empty search returns the whole inventory in
    // order, and a single space finds the one name containing a space, so the search text is not
    // trimmed.
    for (const Case &c : {Case{"", ids(fx.apps)}, Case{"SL", {"com.tinyspeck.slackmacgap"}},
                          Case{"office", {"org.libreoffice.LibreOffice.writer"}}, Case{"communication", {}},
                          Case{"com.hnc", {}}, Case{" ", {"org.libreoffice.LibreOffice.writer"}}}) {
        SCOPED_TRACE(c.search.toStdString());
        flow->setSearchText(c.search);
        EXPECT_EQ(ids(flow->filteredInstalledApps()), c.found);
    }
    // Closing and reopening the picker keeps the search.
    flow->setSearchText("sp");
    flow->toggleAppPicker();
    flow->toggleAppPicker();
    EXPECT_EQ(flow->searchText(), "sp");
    EXPECT_EQ(ids(flow->filteredInstalledApps()), QStringList{"com.spotify.client"});
}

TEST(CustomSessionFlow, GroupingsSwitchOnWhatIsMissingAndOffEverythingTheyHold) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    // Both built-in groupings contain one shared host, which lets the test check that shared
    // domains are added once and that switching one grouping off takes the shared host with it.
    const WebsiteGrouping &video = WebsiteGrouping::video();
    const WebsiteGrouping &gaming = WebsiteGrouping::gaming();
    ASSERT_TRUE(video.domains.contains("twitch.tv"));
    ASSERT_TRUE(gaming.domains.contains("twitch.tv"));

    EXPECT_FALSE(flow->isGroupingActive(video));
    flow->toggleGrouping(video); // youtube.com is already there: only the others are appended, in video's order
    QStringList expected = kFallback;
    for (const QString &domain : video.domains) {
        if (domain != "youtube.com")
            expected.append(domain);
    }
    EXPECT_EQ(flow->blockedDomains(), expected);
    EXPECT_TRUE(flow->isGroupingActive(video));
    // Only the missing domains are appended, so the host both groupings hold appears a single
    // time.
    flow->toggleGrouping(gaming);
    EXPECT_EQ(flow->blockedDomains().count("twitch.tv"), 1);
    EXPECT_TRUE(flow->isGroupingActive(gaming));

    // Off removes every domain of the grouping, the fallback's youtube.com and the shared host included.
    flow->toggleGrouping(video);
    EXPECT_FALSE(flow->blockedDomains().contains("youtube.com"));
    EXPECT_FALSE(flow->blockedDomains().contains("twitch.tv"));
    // Gaming loses the shared host, so it no longer counts as active, though its own remaining
    // domains are still blocked.
    EXPECT_FALSE(flow->isGroupingActive(gaming));
    EXPECT_TRUE(flow->blockedDomains().contains("steampowered.com"));

    // The active test is exact and case-sensitive; an empty grouping is always active.
    const WebsiteGrouping upper{QUuid::createUuid(), "Upper", {"Reddit.com"}, true};
    EXPECT_FALSE(flow->isGroupingActive(upper));
    EXPECT_TRUE(flow->isGroupingActive(WebsiteGrouping{QUuid::createUuid(), "Empty", {}, true}));
    // With no custom groupings stored, all six entries are built-in ones.
    EXPECT_EQ(flow->allGroupings().size(), 6);
}

TEST(CustomSessionFlow, TheCreatorSplitsAtCommasAndLineFeeds) {
    struct Case {
        QString text;
        QStringList domains;
    };
    // Splitting drops empty pieces, trims spaces and tabs, lower-cases each piece and reduces an
    // address to its host, but keeps duplicates; the grouping toggle later adds a doubled domain
    // once.
    for (const Case &c : {Case{"a.com, b.com\nc.com", {"a.com", "b.com", "c.com"}},
                          Case{"a.com,, b.com\nc.com,", {"a.com", "b.com", "c.com"}},
                          Case{"  A.com\t,\n\nB.COM  ", {"a.com", "b.com"}}, Case{"x.com, x.com", {"x.com", "x.com"}},
                          Case{"https://News.example.org/today", {"news.example.org"}}, Case{" , ,\n, ", {}}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CustomSessionFlow::splitDomains(c.text), c.domains);
    }
}

TEST(CustomSessionFlow, CreatingAGroupingStoresItWithoutSwitchingItOn) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    flow->toggleGroupingCreator();
    // The name is padded and one domain repeated on purpose: the stored grouping has the name
    // trimmed but keeps the repeated domain as split.
    flow->setNewGroupingName("  Forums ");
    flow->setNewGroupingDomains("lobste.rs, news.ycombinator.com\nlobste.rs,");
    EXPECT_TRUE(flow->canCreateGrouping());
    ASSERT_TRUE(flow->createCustomGrouping());

    ASSERT_EQ(flow->customGroupings().size(), 1);
    const WebsiteGrouping created = flow->customGroupings().first();
    EXPECT_EQ(created.name, "Forums");
    EXPECT_EQ(created.domains, (QStringList{"lobste.rs", "news.ycombinator.com", "lobste.rs"}));
    EXPECT_TRUE(created.isCustom);
    EXPECT_FALSE(created.id.isNull());
    // The new grouping is written to the store at once, not only kept in the flow.
    EXPECT_EQ(fx.groupings.loadCustomGroupings(), QList<WebsiteGrouping>{created});
    // Creating does not switch the grouping on: the blocked list is still the fallback.
    EXPECT_EQ(flow->blockedDomains(), kFallback);
    EXPECT_FALSE(flow->showingGroupingCreator());
    EXPECT_EQ(flow->newGroupingName(), QString());
    EXPECT_EQ(flow->newGroupingDomains(), QString());
    // The new grouping is appended after the six built-in ones.
    EXPECT_EQ(flow->allGroupings().size(), 7);
    EXPECT_EQ(flow->allGroupings().last(), created);

    // Switched on, the doubled domain is added once.
    flow->toggleGrouping(created);
    EXPECT_EQ(flow->blockedDomains().count("lobste.rs"), 1);
    EXPECT_TRUE(flow->isGroupingActive(created));
}

TEST(CustomSessionFlow, ACreatorTextWithoutDomainsChangesNothing) {
    struct Case {
        QString name;
        QString domains;
    };
    // Each case has nothing to store: blank name and domains, a name with only separators for
    // domains, or a name of spaces. canCreateGrouping still says yes because it judges the raw
    // texts, while createCustomGrouping returns false, writes nothing and keeps the creator open
    // with both texts.
    for (const Case &c : {Case{"   ", "  "}, Case{"Forums", " , ,\n, "}, Case{"  ", "a.com"}}) {
        SCOPED_TRACE(c.domains.toStdString());
        CustomSessionFixture fx;
        auto flow = fx.makeFlow();
        flow->toggleGroupingCreator();
        flow->setNewGroupingName(c.name);
        flow->setNewGroupingDomains(c.domains);
        EXPECT_TRUE(flow->canCreateGrouping()); // judged on the raw texts
        EXPECT_FALSE(flow->createCustomGrouping());
        EXPECT_TRUE(flow->showingGroupingCreator());
        EXPECT_EQ(flow->newGroupingName(), c.name);
        EXPECT_EQ(flow->newGroupingDomains(), c.domains);
        EXPECT_TRUE(flow->customGroupings().isEmpty());
        EXPECT_FALSE(fx.defaults.contains("customWebsiteGroupings"));
    }
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    // A name with an empty domain text is the case the button check refuses.
    flow->setNewGroupingName("Only a name");
    EXPECT_FALSE(flow->canCreateGrouping());
}

TEST(CustomSessionFlow, TheNewGroupButtonKeepsTheTextsAndCancelEmptiesThem) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    flow->toggleGroupingCreator();
    flow->setNewGroupingName("Forums");
    flow->setNewGroupingDomains("lobste.rs");
    // Closing by toggle keeps both drafts for the next opening; only cancel empties them.
    flow->toggleGroupingCreator();
    EXPECT_FALSE(flow->showingGroupingCreator());
    flow->toggleGroupingCreator();
    EXPECT_EQ(flow->newGroupingName(), "Forums");
    EXPECT_EQ(flow->newGroupingDomains(), "lobste.rs");
    flow->cancelGroupingCreator();
    EXPECT_FALSE(flow->showingGroupingCreator());
    EXPECT_EQ(flow->newGroupingName(), QString());
    EXPECT_EQ(flow->newGroupingDomains(), QString());
}

TEST(CustomSessionFlow, DeletingACustomGroupingKeepsItsDomainsAndTheOtherGroupings) {
    CustomSessionFixture fx;
    const WebsiteGrouping chat{QUuid::createUuid(), "Chat", {"slack.com", "teams.live.com"}, true};
    const WebsiteGrouping forums{QUuid::createUuid(), "Forums", {"lobste.rs"}, true};
    fx.groupings.saveCustomGroupings({chat, forums});
    auto flow = fx.makeFlow();
    // The grouping is switched on first, so the checks below show that deletion leaves its domains
    // in the blocked list.
    flow->toggleGrouping(chat);
    flow->deleteCustomGrouping(chat);
    EXPECT_EQ(flow->customGroupings(), QList<WebsiteGrouping>{forums});
    EXPECT_EQ(fx.groupings.loadCustomGroupings(), QList<WebsiteGrouping>{forums});
    EXPECT_TRUE(flow->blockedDomains().contains("slack.com"));
    EXPECT_TRUE(flow->blockedDomains().contains("teams.live.com"));
    flow->deleteCustomGrouping(forums);
    // Deleting the last custom grouping stores an empty JSON array rather than dropping the key.
    EXPECT_EQ(fx.defaults.dataValue("customWebsiteGroupings").value, QByteArray("[]"));
}

TEST(CustomSessionFlow, AddingADomainTrimsLowerCasesAndRefusesDuplicates) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    // Leading and trailing whitespace, tab included, is trimmed and the text lower-cased before
    // the duplicate check, so the next case variant counts as a duplicate.
    flow->setNewDomain("  Lobste.RS\t");
    EXPECT_TRUE(flow->addDomain());
    EXPECT_EQ(flow->blockedDomains().last(), "lobste.rs");
    EXPECT_EQ(flow->newDomain(), QString());

    // A case variant of the added domain, a blank text and a fallback domain are all refused; the
    // text stays in the field and the list keeps 8 entries, the 7 fallback plus one added.
    for (const QString &refused : {QStringLiteral("LOBSTE.rs"), QStringLiteral("   "), QStringLiteral("reddit.com")}) {
        SCOPED_TRACE(refused.toStdString());
        flow->setNewDomain(refused);
        EXPECT_TRUE(flow->canAddDomain()); // any raw text enables the button
        EXPECT_FALSE(flow->addDomain());
        EXPECT_EQ(flow->newDomain(), refused);
        // 8 = the 7 fallback domains plus the one added above.
        EXPECT_EQ(flow->blockedDomains().size(), 8);
    }
    flow->setNewDomain(QString());
    EXPECT_FALSE(flow->canAddDomain());

    // A pasted address becomes the bare host the blocker matches.
    flow->setNewDomain("https://www.Example.org/path?q=1");
    EXPECT_TRUE(flow->addDomain());
    EXPECT_EQ(flow->blockedDomains().last(), "www.example.org");
    // 9 = the 7 fallback domains plus the two added.
    EXPECT_EQ(flow->individualDomainsHeading(), "Individual Domains (9)");

    for (const QString &domain : flow->blockedDomains())
        flow->removeDomain(domain);
    EXPECT_TRUE(flow->blockedDomains().isEmpty());
    EXPECT_EQ(flow->individualDomainsHeading(), "Individual Domains (0)");
}

TEST(CustomSessionFlow, TheSameSiteInAnotherSpellingIsRefusedAndStaysInTheField) {
    CustomSessionFixture fx;
    // Each pair holds a listed spelling and another spelling of the same site; the list is emptied
    // first so the listed entry is the only possible clash, and each pair gets a new flow over the
    // shared fixture.
    for (const auto &[listed, typed] : sameSiteSpellings) {
        SCOPED_TRACE(typed);
        auto flow = fx.makeFlow();
        for (const QString &domain : flow->blockedDomains())
            flow->removeDomain(domain);
        flow->setNewDomain(QString::fromUtf8(listed));
        ASSERT_TRUE(flow->addDomain());
        const QStringList before = flow->blockedDomains();
        flow->setNewDomain(QString::fromUtf8(typed));
        EXPECT_FALSE(flow->addDomain());
        EXPECT_EQ(flow->blockedDomains(), before);
        EXPECT_EQ(flow->newDomain(), QString::fromUtf8(typed));
    }
}

TEST(CustomSessionFlow, APublicSuffixIsRefusedWithItsReasonAndADottedSiteIsAddedAsTheSite) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    const QStringList before = flow->blockedDomains();
    // A bare suffix, an address whose host is a suffix and a www-prefixed suffix are all refused,
    // and the refusal text gives the reason.
    for (const QString &suffix :
         {QStringLiteral("com"), QStringLiteral("https://co.uk/"), QStringLiteral("www.gov.uk")}) {
        SCOPED_TRACE(suffix.toStdString());
        flow->setNewDomain(suffix);
        EXPECT_FALSE(flow->addDomain());
        EXPECT_EQ(flow->newDomain(), suffix);
        EXPECT_EQ(flow->blockedDomains(), before);
        EXPECT_TRUE(flow->domainRefusal().contains(QStringLiteral("is an ending many sites share")));
    }
    // A leading dot or a leading wildcard is stripped, so both are added as the site itself and no
    // refusal shows.
    flow->setNewDomain(QStringLiteral(".lobste.rs"));
    EXPECT_EQ(flow->domainRefusal(), QString());
    EXPECT_TRUE(flow->addDomain());
    flow->setNewDomain(QStringLiteral("*.tildes.net"));
    EXPECT_TRUE(flow->addDomain());
    EXPECT_EQ(flow->blockedDomains().mid(before.size()), (QStringList{"lobste.rs", "tildes.net"}));

    // The creator makes no grouping that holds a public suffix, says why, and keeps the texts.
    flow->toggleGroupingCreator();
    flow->setNewGroupingName(QStringLiteral("All of it"));
    // One suffix among valid lines blocks the whole grouping, and the refusal quotes the suffix
    // without its wildcard.
    flow->setNewGroupingDomains(QStringLiteral("reddit.com\n*.com"));
    EXPECT_FALSE(flow->createCustomGrouping());
    EXPECT_TRUE(flow->customGroupings().isEmpty());
    EXPECT_EQ(
        flow->groupingRefusal(),
        QStringLiteral("\u201Ccom\u201D is an ending many sites share, not one site. Add a site such as example.com."));
    EXPECT_EQ(flow->newGroupingDomains(), QStringLiteral("reddit.com\n*.com"));
    // A wildcard on a name that is not a suffix clears the refusal and is stored without the
    // wildcard.
    flow->setNewGroupingDomains(QStringLiteral("reddit.com\n*.news.example"));
    EXPECT_EQ(flow->groupingRefusal(), QString());
    EXPECT_TRUE(flow->createCustomGrouping());
    EXPECT_EQ(flow->customGroupings().constLast().domains, (QStringList{"reddit.com", "news.example"}));
}

TEST(CustomSessionFlow, TheMainActionHandsTheHostTheBuiltModeAndTheRawAnchor) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    // An anchor of spaces counts as empty: the button is off and starting anyway records nothing.
    flow->setAnchor("   ");
    EXPECT_FALSE(flow->canStart());
    flow->startCustomSession();
    EXPECT_TRUE(fx.analyzed.isEmpty());

    flow->setAnchor("  Write the report ");
    EXPECT_TRUE(flow->canStart());
    flow->selectPreset(60);
    flow->selectDepth(DepthLevel::abyss);
    flow->setTabLimitFromSlider(4);
    flow->toggleBlockedApp("org.gnome.Terminal");
    flow->toggleBlockedApp("com.hnc.Discord");
    flow->setNewDomain("lobste.rs");
    flow->addDomain();
    // Two starts record two requests, and each carries a mode with its own id.
    flow->startCustomSession();
    flow->startCustomSession();

    ASSERT_EQ(fx.analyzed.size(), 2);
    // The host gets the anchor untrimmed even though canStart judged it trimmed.
    EXPECT_EQ(fx.analyzed.at(0).anchor, "  Write the report ");
    EXPECT_TRUE(fx.analyzed.at(0).useAI);
    const DiveMode &mode = fx.analyzed.at(0).mode;
    EXPECT_FALSE(mode.id.isNull());
    EXPECT_NE(mode.id, fx.analyzed.at(1).mode.id);
    EXPECT_EQ(mode.name, "Custom");
    EXPECT_EQ(mode.icon, "slider.horizontal.3");
    EXPECT_EQ(mode.tagline, "Your focus, your rules.");
    EXPECT_EQ(mode.durationMinutes, 60);
    EXPECT_EQ(mode.tabLimit, 4);
    EXPECT_EQ(mode.depth, DepthLevel::abyss);
    // App ids come in inventory order, not in the order they were chosen.
    EXPECT_EQ(mode.blockedAppBundleIDs, (QStringList{"com.hnc.Discord", "org.gnome.Terminal"}));
    EXPECT_EQ(mode.blockedDomains, kFallback + QStringList{"lobste.rs"});
    EXPECT_TRUE(mode.allowedDomains.isEmpty());
    EXPECT_FALSE(mode.audioTrack.has_value());
    EXPECT_FALSE(mode.breakReminderMinutes.has_value());
    EXPECT_TRUE(mode.isCustom);
    // The form does not close, reset or store anything itself.
    EXPECT_EQ(flow->anchor(), "  Write the report ");
    EXPECT_FALSE(fx.defaults.contains("savedCustomSessions"));
}

TEST(CustomSessionFlow, BackCallsOnCancelAndTouchesNothing) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    flow->setAnchor("Keep me");
    flow->toggleBlockedApp("com.hnc.Discord");
    // cancel only calls the host; the anchor, the app choice and the recorded starts stay as they
    // were.
    flow->cancel();
    EXPECT_EQ(fx.cancels, 1);
    EXPECT_EQ(flow->anchor(), "Keep me");
    EXPECT_EQ(flow->blockedAppIDs().size(), 1);
    EXPECT_TRUE(fx.analyzed.isEmpty());
}

TEST(CustomSessionFlow, TheSavePanelSeedsItsNameFromTheAnchor) {
    struct Case {
        QString anchor;
        QString typedName;
        QString shownName;
        bool canSave;
    };
    // The name is seeded from the anchor only when no name was typed, and a typed name wins.
    // Seeding copies spaces as they are, yet canSaveSession refuses an anchor of spaces.
    for (const Case &c : {Case{"Deep Work", "", "Deep Work", true}, Case{"Deep Work", "Mornings", "Mornings", true},
                          Case{"", "", "", false}, Case{"  ", "", "  ", false}}) {
        SCOPED_TRACE(c.anchor.toStdString() + "/" + c.typedName.toStdString());
        CustomSessionFixture fx;
        auto flow = fx.makeFlow();
        flow->setAnchor(c.anchor);
        flow->setSavedSessionName(c.typedName);
        flow->openSaveDialog();
        flow->openSaveDialog(); // "Save" again leaves it open
        EXPECT_TRUE(flow->showingSaveDialog());
        EXPECT_EQ(flow->savedSessionName(), c.shownName);
        EXPECT_EQ(flow->canSaveSession(), c.canSave);
    }
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    flow->setAnchor("Deep Work");
    flow->openSaveDialog();
    // Cancelling empties the name, so the next opening seeds it again from the current anchor.
    flow->cancelSaveDialog();
    EXPECT_FALSE(flow->showingSaveDialog());
    EXPECT_EQ(flow->savedSessionName(), QString());
    flow->setAnchor("Reading");
    flow->openSaveDialog(); // seeded again after a cancel
    EXPECT_EQ(flow->savedSessionName(), "Reading");
}

TEST(CustomSessionFlow, SavingStoresATrimmedSessionAtTheEndAndClosesThePanel) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    QSignalSpy saved(flow.get(), &CustomSessionFlow::sessionSaved);
    flow->setAnchor("Deep Work");
    // Flexible is on, so the stored session is expected to carry 0 minutes.
    flow->setFlexibleDuration(true);
    flow->toggleBlockedApp("com.spotify.client");
    flow->openSaveDialog();
    flow->setSavedSessionName("  Deep Work\t");
    ASSERT_TRUE(flow->saveReusableSession());
    flow->openSaveDialog();
    ASSERT_TRUE(flow->saveReusableSession()); // the same name again: a second entry

    const QList<DiveMode> sessions = fx.savedSessions.loadSavedSessions();
    ASSERT_EQ(sessions.size(), 2);
    // Each save gets a new id and goes after the previous one.
    EXPECT_NE(sessions.at(0).id, sessions.at(1).id);
    const DiveMode &session = sessions.last();
    EXPECT_EQ(session.name, "Deep Work");
    EXPECT_EQ(session.icon, "slider.horizontal.3");
    EXPECT_EQ(session.tagline, "Saved custom session");
    EXPECT_EQ(session.durationMinutes, 0);
    EXPECT_EQ(session.tabLimit, 10);
    EXPECT_EQ(session.depth, DepthLevel::shallow);
    EXPECT_EQ(session.blockedAppBundleIDs, QStringList{"com.spotify.client"});
    EXPECT_EQ(session.blockedDomains, kFallback);
    EXPECT_TRUE(session.allowedDomains.isEmpty());
    EXPECT_FALSE(session.audioTrack.has_value());
    EXPECT_FALSE(session.breakReminderMinutes.has_value());
    EXPECT_TRUE(session.isCustom);
    // A successful save closes the panel, empties the name and emits sessionSaved once per save.
    EXPECT_FALSE(flow->showingSaveDialog());
    EXPECT_EQ(flow->savedSessionName(), QString());
    EXPECT_EQ(saved.count(), 2);
    // The form stays as it was; no dive starts.
    EXPECT_EQ(flow->anchor(), "Deep Work");
    EXPECT_TRUE(fx.analyzed.isEmpty());
}

TEST(CustomSessionFlow, ANameOfSpacesSavesNothing) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    flow->openSaveDialog();
    flow->setSavedSessionName("   ");
    EXPECT_FALSE(flow->canSaveSession());
    EXPECT_FALSE(flow->saveReusableSession());
    EXPECT_TRUE(flow->showingSaveDialog());
    EXPECT_FALSE(fx.defaults.contains("savedCustomSessions"));
}

// A host's remembered duration is taken unchanged; one too large to read back cannot be stored. The panel stays
// open with its name so the user does not take it for saved.
TEST(CustomSessionFlow, ASessionThatCannotBeEncodedLeavesThePanelOpen) {
    CustomSessionFixture fx;
    // Stored first so the test can check that a failed save leaves the existing bytes untouched.
    const DiveMode earlier = [] {
        DiveMode mode;
        mode.id = QUuid::createUuid();
        mode.name = "Earlier";
        mode.icon = "slider.horizontal.3";
        mode.tagline = "Saved custom session";
        mode.durationMinutes = 30;
        mode.tabLimit = 5;
        mode.isCustom = true;
        return mode;
    }();
    ASSERT_TRUE(fx.savedSessions.append(earlier));
    const QByteArray before = fx.defaults.dataValue("savedCustomSessions").value;
    // The largest qint64 is taken unchanged as the duration; this test expects such a session to
    // fail encoding at save time.
    auto flow = fx.makeFlow("Huge", std::numeric_limits<qint64>::max());
    QSignalSpy saved(flow.get(), &CustomSessionFlow::sessionSaved);
    LogCapture log;
    flow->openSaveDialog();
    EXPECT_FALSE(flow->saveReusableSession());
    EXPECT_TRUE(flow->showingSaveDialog());
    EXPECT_EQ(flow->savedSessionName(), "Huge");
    EXPECT_EQ(saved.count(), 0);
    // Exactly one log line is expected for the failed save.
    EXPECT_EQ(log.lines(), QStringList{"❌ Could not encode the saved sessions; nothing was stored"});
    EXPECT_EQ(fx.defaults.dataValue("savedCustomSessions").value, before);
}

// What the mode picker does to delete a saved session (rewrite the list without it) and a later save from the form
// keep every other saved session.
TEST(CustomSessionFlow, DeletingAndSavingAgainKeepEveryOtherSavedSession) {
    CustomSessionFixture fx;
    auto flow = fx.makeFlow();
    for (const QString &name : {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}) {
        flow->openSaveDialog();
        flow->setSavedSessionName(name);
        ASSERT_TRUE(flow->saveReusableSession());
    }
    QList<DiveMode> sessions = fx.savedSessions.loadSavedSessions();
    ASSERT_EQ(sessionNames(sessions), (QStringList{"One", "Two", "Three"}));
    // Does what the mode picker does to delete: writes the list back without the middle entry.
    sessions.removeAt(1);
    ASSERT_TRUE(fx.savedSessions.save(sessions));

    // Another window's form saves meanwhile; this form's next save reads the list afresh.
    CustomSessionFlow other(fx.host(), fx.dependencies());
    other.appear();
    other.openSaveDialog();
    other.setSavedSessionName("Elsewhere");
    ASSERT_TRUE(other.saveReusableSession());

    flow->openSaveDialog();
    flow->setSavedSessionName("Two");
    ASSERT_TRUE(flow->saveReusableSession());
    const QList<DiveMode> after = fx.savedSessions.loadSavedSessions();
    // Entries are appended to what is stored at save time, so the deleted entry stays gone and the
    // other flow's entry comes before the new one.
    EXPECT_EQ(sessionNames(after), (QStringList{"One", "Three", "Elsewhere", "Two"}));
    // Surviving entries keep their ids, so the saves did not re-create them.
    EXPECT_EQ(after.at(0).id, sessions.at(0).id);
    EXPECT_EQ(after.at(1).id, sessions.at(1).id);
}

} // namespace
} // namespace halvane::test

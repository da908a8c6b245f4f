/*
 * Drives MainWindowFlow through MainWindowFixture and checks three things: which screen and frame
 * it shows, which apps and domains it proposes to allow or block, and what it records. The switch
 * itself, chooseScreen and frameFor, is tested on plain SwitchInput values. The other tests run
 * the flow against the in-memory engine. In most of them the test holds each analysis and answers
 * the oldest first through answer(). In the last two, the real analyser sends the analysis to a
 * scripted HTTP peer. The helpers result, customMode and entry build an analysis answer, a custom
 * mode and a history entry.
 */
#include "main_window_fixture.h"

#include "session/website_grouping.h"

#include <QJsonArray>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;
using Screen = MainWindowFlow::Screen;
using Result = MainWindowFlow::AnalysisResult;
using Response = ScriptedHttpServer::Response;

namespace {

// Builds an analysis answer from allowed app ids and blocked domains. The reasoning defaults to a
// fixed phrase that some tests read back from aiReasoning.
Result result(QStringList allowed, QStringList domains, QString reasoning = QStringLiteral("Writing needs Notes")) {
    Result r;
    r.allowedApps = std::move(allowed);
    r.blockedDomains = std::move(domains);
    r.reasoning = std::move(reasoning);
    return r;
}

// Each call makes a custom mode with a fresh id, so it matches none of the engine's modes. Only
// the two blocked lists vary between tests.
DiveMode customMode(QStringList blockedApps, QStringList domains) {
    DiveMode mode;
    mode.id = QUuid::createUuid();
    mode.name = QStringLiteral("Custom");
    mode.icon = QStringLiteral("slider.horizontal.3");
    mode.durationMinutes = 40;
    mode.tabLimit = 6;
    mode.depth = DepthLevel::shallow;
    mode.blockedAppBundleIDs = std::move(blockedApps);
    mode.blockedDomains = std::move(domains);
    mode.isCustom = true;
    return mode;
}

// Every entry built here passes reddit.com and 25 to historyEntry. That is why a loaded entry
// proposes reddit.com as its only blocked domain.
TaskHistoryEntry entry(const QString &task, QStringList allowed = {}, QStringList blocked = {},
                       std::optional<QUuid> modeID = std::nullopt) {
    return historyEntry(task, std::move(allowed), std::move(blocked), modeID, QStringLiteral("reddit.com"), 25);
}

} // namespace

// The switch

TEST(MainWindowFlowSwitch, TheFirstConditionThatHoldsPicksTheScreen) {
    using In = MainWindowFlow::SwitchInput;
    // Every gate passes and no flow flag is set. Each case copies this and changes only what it
    // names.
    const In ready{.isAuthenticated = true,
                   .hasAccessibilityPermission = true,
                   .hasAutomationPermission = true,
                   .hasCompletedAppSetup = true};
    // Copies ready, so no case leaks into the next, applies the change and returns what
    // chooseScreen picks.
    const auto with = [&](auto change) {
        In in = ready;
        change(in);
        return MainWindowFlow::chooseScreen(in);
    };
    // Everything set at once: each condition in turn is the first that holds.
    const auto all = [](In &in) {
        in.showingCustomSession = in.hasPendingSummary = in.hasCurrentSession = true;
        in.isAnalyzing = in.showingApproval = in.hasSelectedMode = true;
    };
    // Neither gate hides a running dive or its summary; otherwise each gate wins over the whole flow.
    const auto flowOnly = [](In &in) { in.hasPendingSummary = in.hasCurrentSession = false; };
    // The comma operator runs all(in) before the flags are cleared, so each case starts with
    // everything set. With a gate failing, a pending summary wins, then a running dive, and only
    // with neither does the gate's own screen show.
    EXPECT_EQ(with([&](In &in) { all(in), in.isAuthenticated = false; }), Screen::summary);
    EXPECT_EQ(with([&](In &in) { all(in), in.isAuthenticated = in.hasPendingSummary = false; }), Screen::activeDive);
    EXPECT_EQ(with([&](In &in) { all(in), flowOnly(in), in.isAuthenticated = false; }), Screen::signIn);
    EXPECT_EQ(with([&](In &in) { all(in), in.hasAccessibilityPermission = false; }), Screen::summary);
    EXPECT_EQ(with([&](In &in) { all(in), in.hasCompletedAppSetup = in.hasPendingSummary = false; }),
              Screen::activeDive);
    EXPECT_EQ(with([&](In &in) { all(in), flowOnly(in), in.hasAccessibilityPermission = false; }), Screen::permissions);
    EXPECT_EQ(with([&](In &in) { all(in), flowOnly(in), in.hasAutomationPermission = false; }), Screen::permissions);
    EXPECT_EQ(with([&](In &in) { all(in), flowOnly(in), in.hasCompletedAppSetup = false; }), Screen::permissions);
    // With every gate passing, the builder wins over both the summary and the running dive. After
    // it the order here is summary, activeDive, analyzing, approval, diveStart, then surface.
    EXPECT_EQ(with([&](In &in) { all(in); }), Screen::customSession);
    EXPECT_EQ(with([&](In &in) { all(in), in.showingCustomSession = false; }), Screen::summary);
    EXPECT_EQ(with([&](In &in) { all(in), in.showingCustomSession = in.hasPendingSummary = false; }),
              Screen::activeDive);
    // Analyzing wins over approval while both flags and a mode are set. Dropping analyzing gives
    // approval, and dropping both gives diveStart.
    EXPECT_EQ(with([](In &in) { in.isAnalyzing = in.showingApproval = in.hasSelectedMode = true; }), Screen::analyzing);
    EXPECT_EQ(with([](In &in) { in.showingApproval = in.hasSelectedMode = true; }), Screen::approval);
    EXPECT_EQ(with([](In &in) { in.hasSelectedMode = true; }), Screen::diveStart);
    // Approval without a mode falls through to home.
    EXPECT_EQ(with([](In &in) { in.showingApproval = true; }), Screen::surface);
    EXPECT_EQ(with([](In &) {}), Screen::surface);
}

// Traced here: the height is 560 on the sign-in screen. It is 680 once set up, or when a dive or
// its summary shows through a gate. It is none for the setup screen or the builder. The third
// value is false only for the signed-out screen.
TEST(MainWindowFlowSwitch, FramesByGateSetupAndBuilder) {
    using In = MainWindowFlow::SwitchInput;
    using Frame = MainWindowFlow::Frame;
    const In ready{.isAuthenticated = true,
                   .hasAccessibilityPermission = true,
                   .hasAutomationPermission = true,
                   .hasCompletedAppSetup = true};
    In signedOut = ready;
    signedOut.isAuthenticated = false;
    signedOut.showingCustomSession = true;
    // The builder flag is set here, yet the sign-in frame does not change, because the builder
    // never shows behind a failing gate.
    EXPECT_EQ(MainWindowFlow::frameFor(signedOut), (Frame{420, 560, false}));
    EXPECT_EQ(MainWindowFlow::frameFor(ready), (Frame{420, 680, true}));
    In setup = ready;
    setup.hasAutomationPermission = false;
    EXPECT_EQ(MainWindowFlow::frameFor(setup), (Frame{420, std::nullopt, true}));
    In builder = ready;
    builder.showingCustomSession = true;
    EXPECT_EQ(MainWindowFlow::frameFor(builder), (Frame{420, std::nullopt, true}));
    // A dive let through a gate shows as it does once set up, header and all.
    In diving = signedOut;
    diving.hasCurrentSession = true;
    // A running dive behind the failing sign-in gate takes the set-up frame rather than the gate's
    // 560 one.
    EXPECT_EQ(MainWindowFlow::frameFor(diving), (Frame{420, 680, true}));
    In finished = setup;
    finished.hasPendingSummary = true;
    EXPECT_EQ(MainWindowFlow::frameFor(finished), (Frame{420, 680, true}));
}

TEST(MainWindowFlowGate, SignedOutShowsOnlySignInWhateverTheStateAndSigningInResumesTheFlow) {
    // Signed out, the mode and anchor chosen through the flow are kept but hidden behind signIn.
    // Signing in reveals diveStart with the anchor intact.
    MainWindowFixture f({.signedIn = false});
    EXPECT_EQ(f.flow->screen(), Screen::signIn);
    f.flow->selectMode(DiveMode::deepDive());
    f.flow->setAnchor(QStringLiteral("Plan the trip"));
    EXPECT_EQ(f.flow->screen(), Screen::signIn);
    EXPECT_EQ(f.flow->frame(), (MainWindowFlow::Frame{420, 560, false}));

    // The peer's next reply is a session valid for an hour past the backend's clock, so
    // isAuthenticated holds as soon as signIn completes.
    f.backend.server.enqueue(
        Response::json(200, sessionJson(QStringLiteral("a"), QStringLiteral("r"), f.backend.now() + 3600)));
    f.backend.run(
        [&](auto done) { f.backend.auth->signIn(QStringLiteral("diver@example.org"), QStringLiteral("pw"), done); });
    ASSERT_TRUE(f.backend.auth->isAuthenticated());
    EXPECT_EQ(f.flow->screen(), Screen::diveStart);
    EXPECT_EQ(f.flow->anchor(), QStringLiteral("Plan the trip"));
    EXPECT_EQ(f.flow->frame(), (MainWindowFlow::Frame{420, 680, true}));

    // The spy is made after sign-in, so the single frameChanged it counts is the one caused by
    // signing out.
    QSignalSpy frames(f.flow.get(), &MainWindowFlow::frameChanged);
    f.backend.server.enqueue(Response::text(204, {}));
    f.backend.run([&](auto done) { f.backend.auth->signOut(done); });
    EXPECT_EQ(f.flow->screen(), Screen::signIn);
    EXPECT_EQ(frames.count(), 1);
}

TEST(MainWindowFlowGate, ADiveAndItsSummaryComeThroughTheSignInGate) {
    // A dive started elsewhere shows through the gate with the 680 frame. Once its summary is
    // dismissed, the gate and its 560 frame return.
    MainWindowFixture f({.signedIn = false});
    ASSERT_EQ(f.flow->screen(), Screen::signIn);
    f.startDiveElsewhere();
    EXPECT_EQ(f.flow->screen(), Screen::activeDive);
    EXPECT_EQ(f.flow->frame(), (MainWindowFlow::Frame{420, 680, true}));
    f.surfaceAndComplete();
    EXPECT_EQ(f.flow->screen(), Screen::summary);
    f.flow->dismissSummary();
    EXPECT_EQ(f.flow->screen(), Screen::signIn);
    EXPECT_EQ(f.flow->frame(), (MainWindowFlow::Frame{420, 560, false}));
}

TEST(MainWindowFlowGate, SetupScreenUntilTheLastFlagThenHomeAt680) {
    MainWindowFixture f({.setupComplete = false});
    EXPECT_EQ(f.flow->screen(), Screen::permissions);
    EXPECT_EQ(f.flow->frame(), (MainWindowFlow::Frame{420, std::nullopt, true}));
    // Automation alone is not enough: the setup screen stays until the completed-setup flag is set
    // too.
    f.permissions->setHasAutomationPermission(true);
    EXPECT_EQ(f.flow->screen(), Screen::permissions);
    f.permissions->setHasCompletedAppSetup(true);
    EXPECT_EQ(f.flow->screen(), Screen::surface);
    EXPECT_EQ(f.flow->frame(), (MainWindowFlow::Frame{420, 680, true}));
    // Only surface was recorded, so the first flag change, which left the screen as it was,
    // emitted no screen change.
    EXPECT_THAT(f.screenChanges(), ElementsAre(Screen::surface));
}

// Dives started elsewhere and the builder

TEST(MainWindowFlowSwitch, ADiveFromAnotherWindowReplacesSetUpScreensButNotTheBuilder) {
    MainWindowFixture f;
    f.flow->selectMode(DiveMode::quickDip());
    f.flow->startAnalysis();
    // A missing answer still opens the approval, filled from the fallback lists.
    f.answer(std::nullopt);
    ASSERT_EQ(f.flow->screen(), Screen::approval);
    f.startDiveElsewhere();
    EXPECT_EQ(f.flow->screen(), Screen::activeDive);
    f.surfaceAndComplete();
    EXPECT_EQ(f.flow->screen(), Screen::summary);
    f.flow->dismissSummary();
    // The set-up the user left is still there.
    EXPECT_EQ(f.flow->screen(), Screen::approval);

    // The set-up is closed and the builder opened. A dive from elsewhere then leaves the builder
    // on screen, even after the dive completes. Only cancelling the builder uncovers the pending
    // summary.
    f.flow->cancelDiveStart();
    f.flow->openCustomSession();
    EXPECT_EQ(f.flow->frame(), (MainWindowFlow::Frame{420, std::nullopt, true}));
    f.startDiveElsewhere();
    EXPECT_EQ(f.flow->screen(), Screen::customSession);
    f.surfaceAndComplete();
    EXPECT_EQ(f.flow->screen(), Screen::customSession);
    f.flow->cancelCustomSession();
    EXPECT_EQ(f.flow->screen(), Screen::summary);
}

// The regular flow

TEST(MainWindowFlowAnalysis, AResultAllowsItsAppsAndTheAlwaysAllowedOnesAndBringsItsChain) {
    MainWindowFixture f;
    // Slack is always allowed, so it joins the allowed list after the result's own app, though the
    // result never names it. Every other installed app is blocked.
    f.alwaysAllowed = {QStringLiteral("com.tinyspeck.slackmacgap")};
    f.flow->selectMode(DiveMode::quickDip());
    EXPECT_TRUE(f.flow->isAnchorFocused());
    f.flow->setAnchor(QStringLiteral("Draft the essay"));
    f.flow->startAnalysis();
    EXPECT_EQ(f.flow->screen(), Screen::analyzing);
    ASSERT_EQ(f.analyses.size(), 1);
    // The held request carries the anchor as its task and the installed apps as the list to judge.
    EXPECT_EQ(f.analyses.first().task, QStringLiteral("Draft the essay"));
    EXPECT_EQ(f.analyses.first().apps, standardApps());

    Result r = result({QStringLiteral("org.gnome.Notes")}, {QStringLiteral("news.example"), QStringLiteral("x.com")});
    // The result names "Gaming", while the test looks up "gaming". The flow is still expected to
    // add that group's domains.
    r.blockedWebsiteGroups = QStringList{QStringLiteral("Gaming"), QStringLiteral("Nonexistent")};
    r.anchorChain =
        QList<AITaskAnalyzer::AnchorStepResponse>{{QStringLiteral("Open the draft"), 2, 1, QStringLiteral("Go")}};
    f.answer(r);

    EXPECT_EQ(f.flow->screen(), Screen::approval);
    EXPECT_FALSE(f.flow->isAnalyzing());
    EXPECT_EQ(appIds(f.flow->allowedApps()),
              (QStringList{QStringLiteral("org.gnome.Notes"), QStringLiteral("com.tinyspeck.slackmacgap")}));
    EXPECT_EQ(appIds(f.flow->blockedApps()),
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                           QStringLiteral("com.microsoft.VSCode")}));
    // The result's own domains first, then the named group's; an unknown group adds nothing.
    const QStringList gaming = WebsiteGrouping::builtInDomains(QStringLiteral("gaming")).value();
    EXPECT_EQ(f.flow->blockedDomains(),
              QStringList({QStringLiteral("news.example"), QStringLiteral("x.com")}) + gaming);
    // Beyond the order, the flow's domains must equal allBlockedDomains as a multiset, which ties
    // the flow to the result's own merge.
    EXPECT_THAT(f.flow->blockedDomains(), UnorderedElementsAreArray(r.allBlockedDomains()));
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Writing needs Notes"));
    // The chain takes its anchor from the task and its single step from the result.
    ASSERT_TRUE(f.flow->pendingAnchorChain());
    EXPECT_EQ(f.flow->pendingAnchorChain()->anchor, QStringLiteral("Draft the essay"));
    EXPECT_EQ(f.flow->pendingAnchorChain()->steps.size(), 1);
}

TEST(MainWindowFlowAnalysis, WithoutAResultCommunicationAndEntertainmentAreBlockedUnlessAlwaysAllowed) {
    MainWindowFixture f;
    // With no answer, the fallback blocks Discord and Slack and allows Music, because Music is
    // always allowed. Notes and VSCode stay allowed.
    f.alwaysAllowed = {QStringLiteral("org.gnome.Music")};
    DiveMode mode = DiveMode::deepDive(); // its own lists play no part
    f.flow->selectMode(mode);
    f.flow->setAnchor(QStringLiteral("Taxes"));
    f.flow->startAnalysis();
    // The log is cleared only after the analysis starts, so the final check covers just the
    // handling of the missing answer.
    f.log().clear();
    f.answer(std::nullopt);
    EXPECT_EQ(f.flow->screen(), Screen::approval);
    EXPECT_EQ(appIds(f.flow->blockedApps()),
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("com.tinyspeck.slackmacgap")}));
    EXPECT_EQ(appIds(f.flow->allowedApps()),
              (QStringList{QStringLiteral("org.gnome.Music"), QStringLiteral("org.gnome.Notes"),
                           QStringLiteral("com.microsoft.VSCode")}));
    EXPECT_EQ(f.flow->blockedDomains(), fallbackBlockedDomains());
    EXPECT_EQ(f.flow->blockedDomains().size(), 7);
    EXPECT_EQ(f.flow->aiReasoning(), std::nullopt);
    EXPECT_EQ(f.flow->pendingAnchorChain(), defaultAnchorChain(QStringLiteral("Taxes")));
    EXPECT_TRUE(f.log().lines().isEmpty()); // the regular flow logs nothing of its own
}

TEST(MainWindowFlowAnalysis, AnEmptyAnchorIsAnalysedAndRecordedAsFocusSessionWhileBlanksStay) {
    // No anchor is set. The analysis task, approval text, chain, history entry and engine session
    // therefore all read "Focus session".
    MainWindowFixture f;
    f.flow->selectMode(DiveMode::floatMode());
    f.flow->startAnalysis();
    EXPECT_EQ(f.analyses.first().task, QStringLiteral("Focus session"));
    f.answer(std::nullopt);
    EXPECT_EQ(f.flow->approvalTask(), QStringLiteral("Focus session"));
    EXPECT_EQ(f.flow->pendingAnchorChain()->anchor, QStringLiteral("Focus session"));
    f.flow->startDive(*f.flow->selectedMode());
    EXPECT_EQ(f.history->history().first().task, QStringLiteral("Focus session"));
    EXPECT_EQ(f.engine().currentSession()->anchor, QStringLiteral("Focus session"));
    EXPECT_EQ(f.engine().currentAnchorChain()->anchor, QStringLiteral("Focus session"));

    // goalText replaces only an empty anchor. Two spaces come back unchanged.
    EXPECT_EQ(MainWindowFlow::goalText(QStringLiteral("  ")), QStringLiteral("  "));
}

// Recent tasks, saved sessions, the custom builder

TEST(MainWindowFlowLoad, ARecentTaskFindsItsModeOrTheFirstAndProposesNewAppsAsBlocked) {
    MainWindowFixture f;
    // The entry names the third engine mode by id, and loading selects that mode.
    const DiveMode deep = f.engine().diveModes().at(2);
    // gone.app is not installed, so it is dropped from the proposed blocked list.
    f.flow->loadFromHistory(entry(QStringLiteral("Code review"), {QStringLiteral("com.microsoft.VSCode")},
                                  {QStringLiteral("com.hnc.Discord"), QStringLiteral("gone.app")}, deep.id));
    EXPECT_EQ(f.flow->screen(), Screen::approval);
    EXPECT_EQ(f.flow->selectedMode()->id, deep.id);
    EXPECT_EQ(f.flow->anchor(), QStringLiteral("Code review"));
    EXPECT_EQ(appIds(f.flow->allowedApps()), QStringList{QStringLiteral("com.microsoft.VSCode")});
    // The entry's blocked ones first, then the ones it mentions in neither list, in installed order.
    EXPECT_EQ(appIds(f.flow->blockedApps()),
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                           QStringLiteral("org.gnome.Notes"), QStringLiteral("com.tinyspeck.slackmacgap")}));
    EXPECT_EQ(f.flow->blockedDomains(), QStringList{QStringLiteral("reddit.com")});
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Loaded from history"));
    EXPECT_EQ(f.flow->pendingAnchorChain(), defaultAnchorChain(QStringLiteral("Code review")));

    // A task recorded from a custom session: its mode is none of the engine's.
    f.flow->backFromApproval();
    // Going back reaches diveStart, and cancelling there returns home before the next load.
    f.flow->cancelDiveStart();
    f.flow->loadFromHistory(entry(QStringLiteral("Custom work"), {}, {}, QUuid::createUuid()));
    // A mode id the engine does not know falls back to the engine's first mode.
    EXPECT_EQ(f.flow->selectedMode()->id, f.engine().diveModes().first().id);
}

TEST(MainWindowFlowLoad, ASavedSessionProposesItsListsAndBackShowsItsNameAsTheAnchor) {
    MainWindowFixture f;
    // not.installed is dropped. The four other installed apps are proposed as allowed.
    DiveMode saved = customMode({QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("not.installed")},
                                {QStringLiteral("youtube.com")});
    saved.name = QStringLiteral("Deep writing");
    f.flow->loadSavedSession(saved);
    EXPECT_EQ(f.flow->screen(), Screen::approval);
    EXPECT_EQ(appIds(f.flow->blockedApps()), QStringList{QStringLiteral("com.tinyspeck.slackmacgap")});
    EXPECT_EQ(f.flow->allowedApps().size(), 4);
    EXPECT_EQ(f.flow->blockedDomains(), QStringList{QStringLiteral("youtube.com")});
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Loaded from saved session: Deep writing"));
    EXPECT_EQ(f.flow->pendingAnchorChain(), defaultAnchorChain(QStringLiteral("Deep writing")));
    // Going back puts the saved session's name into the anchor, and its lists stay.
    f.flow->backFromApproval();
    EXPECT_EQ(f.flow->screen(), Screen::diveStart);
    EXPECT_EQ(f.flow->anchor(), QStringLiteral("Deep writing"));
    EXPECT_EQ(f.flow->blockedDomains(), QStringList{QStringLiteral("youtube.com")}); // lists stay
}

TEST(MainWindowFlowCustom, WithoutAnalysisTheBuildersChoicesGoStraightToApproval) {
    MainWindowFixture f;
    f.flow->openCustomSession();
    EXPECT_EQ(f.flow->screen(), Screen::customSession);
    const DiveMode mode = customMode({QStringLiteral("com.hnc.Discord")}, {QStringLiteral("reddit.com")});
    // The false flag skips the analysis. The builder's lists go straight to approval, and no
    // request waits for the test to answer.
    f.flow->analyzeCustomSession(mode, QString(), false);
    EXPECT_EQ(f.flow->screen(), Screen::approval);
    EXPECT_FALSE(f.flow->showingCustomSession());
    EXPECT_TRUE(f.analyses.isEmpty());
    EXPECT_EQ(appIds(f.flow->blockedApps()), QStringList{QStringLiteral("com.hnc.Discord")});
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Manual configuration - no AI suggestions"));
    // The chain takes the anchor unchanged, even empty; the approval still reads "Focus session".
    EXPECT_EQ(f.flow->pendingAnchorChain(), defaultAnchorChain(QString()));
    EXPECT_EQ(f.flow->approvalTask(), QStringLiteral("Focus session"));
}

TEST(MainWindowFlowCustom, AnAnalysisOnlyAddsToTheUsersBlocksAndNeverBlocksAnAlwaysAllowedApp) {
    MainWindowFixture f;
    // Slack: the user blocked it, but it is always allowed, and the blocker would skip it: allowed.
    // Music: always allowed, not blocked by the user, not allowed by the analysis: allowed.
    f.alwaysAllowed = {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("org.gnome.Music")};
    const DiveMode mode = customMode({QStringLiteral("com.tinyspeck.slackmacgap")}, {QStringLiteral("reddit.com")});
    f.flow->openCustomSession();
    // With analysis asked for, the task is sent as given and the screen waits on the held answer.
    f.flow->analyzeCustomSession(mode, QStringLiteral("Ship it"), true);
    EXPECT_EQ(f.flow->screen(), Screen::analyzing);
    EXPECT_EQ(f.analyses.first().task, QStringLiteral("Ship it"));
    f.answer(result({QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.microsoft.VSCode")},
                    {QStringLiteral("x.com"), QStringLiteral("reddit.com")}, QStringLiteral("Code only")));
    EXPECT_EQ(f.flow->screen(), Screen::approval);
    // Discord and Notes are blocked because the analysis did not allow them and neither is always
    // allowed.
    EXPECT_EQ(appIds(f.flow->blockedApps()),
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Notes")}));
    EXPECT_EQ(appIds(f.flow->allowedApps()),
              (QStringList{QStringLiteral("org.gnome.Music"), QStringLiteral("com.microsoft.VSCode"),
                           QStringLiteral("com.tinyspeck.slackmacgap")}));
    // The user's domain comes first, then the analysis's new one. reddit.com, named by both,
    // appears once.
    EXPECT_EQ(f.flow->blockedDomains(), (QStringList{QStringLiteral("reddit.com"), QStringLiteral("x.com")}));
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Custom session enhanced with AI: Code only"));
    // The user's choice of Slack is named, not dropped unsaid; Music was never the user's choice.
    EXPECT_EQ(f.flow->keptAllowedNote(),
              QStringLiteral("Slack is always allowed (Settings › Blocking), so no dive blocks it."));
    // The result carries no chain of its own, yet the log reports a four-step chain made for the
    // custom session.
    EXPECT_TRUE(f.log().contains(QStringLiteral("🔗 Custom session anchor chain created with 4 steps")));
}

TEST(MainWindowFlowCustom, AFailedAnalysisKeepsTheUsersChoicesAndAddsTheFallbacks) {
    MainWindowFixture f;
    const DiveMode mode = customMode({QStringLiteral("org.gnome.Notes")},
                                     {QStringLiteral("example.org"), fallbackBlockedDomains().first()});
    // The builder was never opened, and analyzeCustomSession still runs the analysis.
    f.flow->analyzeCustomSession(mode, QStringLiteral("Read"), true);
    f.answer(std::nullopt);
    EXPECT_TRUE(
        f.log().contains(QStringLiteral("⚠️ AI analysis failed for custom session, using user config + fallback")));
    // Notes is the user's own block. Discord, Music and Slack come from the fallback, since
    // nothing here is always allowed.
    EXPECT_EQ(appIds(f.flow->blockedApps()),
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                           QStringLiteral("org.gnome.Notes"), QStringLiteral("com.tinyspeck.slackmacgap")}));
    // The mode repeats the first fallback domain. The multiset match shows that the merge holds it
    // once.
    EXPECT_THAT(f.flow->blockedDomains(),
                UnorderedElementsAreArray(QStringList{QStringLiteral("example.org")} + fallbackBlockedDomains()));
    EXPECT_EQ(f.flow->aiReasoning(), std::nullopt);
    EXPECT_EQ(f.flow->pendingAnchorChain(), defaultAnchorChain(QStringLiteral("Read")));
}

TEST(MainWindowFlowCustom, CancellingTheBuilderClosesItAndPutsTheInitialDurationBack) {
    MainWindowFixture f;
    f.flow->openCustomSession();
    f.flow->cancelCustomSession();
    EXPECT_EQ(f.flow->screen(), Screen::surface);
    // After cancelling, the builder's starting duration is 25 again.
    EXPECT_EQ(f.flow->customSessionInitialDuration(), 25);
}

// Starting, resetting, the summary

TEST(MainWindowFlowDive, DiveInRecordsTheTaskFirstThenStartsTheEngineAndResetsTheFlow) {
    MainWindowFixture f;
    // Twenty-one entries go in and twenty stay, so the history is capped at twenty.
    for (int i = 0; i < 20; ++i)
        f.history->addEntry(entry(QStringLiteral("Old task %1").arg(i)));
    // This entry differs from the anchor only in case. After the dive, exactly one entry with that
    // lowercased text remains, now first.
    f.history->addEntry(entry(QStringLiteral("WRITE the Report")));
    ASSERT_EQ(f.history->history().size(), 20);

    const DiveMode mode = DiveMode::quickDip();
    f.flow->selectMode(mode);
    f.flow->setAnchor(QStringLiteral("Write the report"));
    PomodoroConfig pomodoro{45, 10, 15, 3, true};
    f.flow->setPomodoroConfig(pomodoro);
    f.flow->startAnalysis();
    f.answer(result({QStringLiteral("com.microsoft.VSCode")}, {QStringLiteral("x.com")}));
    // Drains the screen changes so far, so the later check sees only what startDive caused.
    f.screenChanges();

    // Records the order of the two signals. The engine lambda appends "engine" only when the last
    // item is not already "engine", so a run of session changes counts once.
    QStringList order;
    QObject::connect(f.history.get(), &TaskHistoryManager::historyChanged, [&] { order << QStringLiteral("history"); });
    QObject::connect(&f.engine(), &DiveManager::currentSessionChanged, [&] {
        if (order.isEmpty() || order.last() != QStringLiteral("engine"))
            order << QStringLiteral("engine");
    });
    f.flow->startDive(mode);

    // The history changes before any engine session change, so the task is recorded first.
    EXPECT_EQ(order.first(), QStringLiteral("history"));
    const QList<TaskHistoryEntry> &history = f.history->history();
    EXPECT_EQ(history.size(), 20);
    EXPECT_EQ(history.first().task, QStringLiteral("Write the report"));
    EXPECT_EQ(history.first().allowedBundleIDs, QStringList{QStringLiteral("com.microsoft.VSCode")});
    EXPECT_EQ(history.first().blockedDomains, QStringList{QStringLiteral("x.com")});
    EXPECT_EQ(history.first().modeID, mode.id);
    EXPECT_EQ(history.first().duration, 25);
    // The entry's time comes from the dive fixture's clock.
    EXPECT_EQ(history.first().timestamp, f.dive.clock.now());
    EXPECT_EQ(std::count_if(history.cbegin(), history.cend(),
                            [](const auto &e) { return e.task.toLower() == QStringLiteral("write the report"); }),
              1);
    // Recording the entry also writes the history to the defaults under taskHistory.
    EXPECT_TRUE(f.dive.defaults.contains(QStringLiteral("taskHistory")));

    ASSERT_TRUE(f.engine().currentSession());
    EXPECT_EQ(f.engine().currentSession()->anchor, QStringLiteral("Write the report"));
    EXPECT_EQ(f.engine().currentSession()->pomodoroConfig, pomodoro);
    EXPECT_EQ(f.engine().currentSession()->blockedApps.size(), 0);
    EXPECT_EQ(f.engine().currentAnchorChain(), defaultAnchorChain(QStringLiteral("Write the report")));
    EXPECT_TRUE(f.log().anyContains(QStringLiteral("🌊 Starting edited dive: ")));

    // Reset, but the pomodoro settings stay for the next dive; one screen change, no flash of home.
    EXPECT_EQ(f.flow->selectedMode(), std::nullopt);
    EXPECT_EQ(f.flow->anchor(), QString());
    EXPECT_TRUE(f.flow->allowedApps().isEmpty());
    EXPECT_TRUE(f.flow->blockedDomains().isEmpty());
    EXPECT_EQ(f.flow->pendingAnchorChain(), std::nullopt);
    EXPECT_EQ(f.flow->pomodoroConfig(), pomodoro);
    // Exactly one screen change, straight to activeDive, with no stop at surface in between.
    EXPECT_THAT(f.screenChanges(), ElementsAre(Screen::activeDive));

    f.surfaceAndComplete();
    EXPECT_EQ(f.flow->screen(), Screen::summary);
    f.flow->dismissSummary();
    // Dismissing the summary clears both the engine's pending summary and its pending milestone.
    EXPECT_EQ(f.engine().pendingSessionSummary(), std::nullopt);
    EXPECT_EQ(f.engine().pendingMilestone(), std::nullopt);
    EXPECT_EQ(f.flow->screen(), Screen::surface);
    // The pomodoro config survives selecting a mode again. Only cancelling the set-up restores the
    // initial config.
    f.flow->selectMode(mode);
    EXPECT_EQ(f.flow->pomodoroConfig(), pomodoro);
    f.flow->cancelDiveStart();
    EXPECT_EQ(f.flow->pomodoroConfig(), MainWindowFlow::initialPomodoroConfig());
}

// Late analyses

TEST(MainWindowFlowLateAnalysis, AnAnswerAfterTheUserLeftIsDropped) {
    // Each case names a way to leave the set-up and the screen that leaving should show.
    struct Case {
        const char *name;
        std::function<void(MainWindowFixture &)> leave;
        Screen expected;
    };
    // Cancelling and resetting return home. Another mode keeps diveStart. A recent task opens its
    // own approval.
    const QList<Case> cases{
        {"cancelled", [](MainWindowFixture &f) { f.flow->cancelDiveStart(); }, Screen::surface},
        {"reset", [](MainWindowFixture &f) { f.flow->resetState(); }, Screen::surface},
        {"another mode", [](MainWindowFixture &f) { f.flow->selectMode(DiveMode::floatMode()); }, Screen::diveStart},
        {"a recent task", [](MainWindowFixture &f) { f.flow->loadFromHistory(entry(QStringLiteral("Other"))); },
         Screen::approval},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowFixture f;
        f.flow->selectMode(DiveMode::quickDip());
        f.flow->setAnchor(QStringLiteral("First"));
        f.flow->startAnalysis();
        ASSERT_TRUE(f.flow->hasPendingAnalysis());
        c.leave(f);
        EXPECT_FALSE(f.flow->isAnalyzing());
        // Snapshots taken after leaving, so a dropped answer must leave these exactly as leaving
        // left them.
        const QList<InstalledApp> allowedBefore = f.flow->allowedApps();
        const std::optional<QString> reasoningBefore = f.flow->aiReasoning();
        f.answer(result({QStringLiteral("org.gnome.Notes")}, {QStringLiteral("late.example")}, QStringLiteral("Late")));
        EXPECT_EQ(f.flow->screen(), c.expected);
        EXPECT_EQ(f.flow->allowedApps(), allowedBefore);
        EXPECT_EQ(f.flow->aiReasoning(), reasoningBefore);
        EXPECT_FALSE(f.flow->blockedDomains().contains(QStringLiteral("late.example")));
        EXPECT_TRUE(f.log().contains(QStringLiteral("⏭️ Analysis answer dropped: the set-up it was for was left")));
    }
}

// A dive started from another window hides the analysis; it answers into the set-up, which comes back after the
// dive's summary with the mode, the anchor and the answer's lists.
TEST(MainWindowFlowLateAnalysis, AnAnalysisUnderWayWhenADiveStartsElsewhereAnswersIntoTheKeptSetUp) {
    // Runs the answer in both orders: while the other dive is still on screen, and after its
    // summary is dismissed.
    for (const bool answersDuringTheDive : {true, false}) {
        SCOPED_TRACE(answersDuringTheDive ? "answered during the dive" : "answered after the summary");
        MainWindowFixture f;
        f.flow->selectMode(DiveMode::quickDip());
        f.flow->setAnchor(QStringLiteral("Mine"));
        f.flow->startAnalysis();
        f.startDiveElsewhere(DiveMode::floatMode());
        EXPECT_EQ(f.flow->screen(), Screen::activeDive);
        // The dive hides the analysis but does not end it.
        EXPECT_TRUE(f.flow->isAnalyzing());
        if (answersDuringTheDive)
            f.answer(result({}, {QStringLiteral("late.example")}, QStringLiteral("Late")));
        EXPECT_EQ(f.flow->screen(), Screen::activeDive);
        f.surfaceAndComplete();
        f.flow->dismissSummary();
        if (!answersDuringTheDive) {
            // After the summary, the kept set-up comes back still waiting on its answer.
            EXPECT_EQ(f.flow->screen(), Screen::analyzing);
            f.answer(result({}, {QStringLiteral("late.example")}, QStringLiteral("Late")));
        }
        EXPECT_EQ(f.flow->screen(), Screen::approval);
        EXPECT_EQ(f.flow->anchor(), QStringLiteral("Mine"));
        EXPECT_EQ(f.flow->selectedMode(), DiveMode::quickDip());
        EXPECT_TRUE(f.flow->blockedDomains().contains(QStringLiteral("late.example")));
        EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Late"));
        // Under neither timing is the answer logged as unwanted.
        EXPECT_FALSE(f.log().anyContains(QStringLiteral("no longer awaited")));
    }
}

TEST(MainWindowFlowLateAnalysis, ASecondAnalysisSupersedesTheFirst) {
    // Each startAnalysis holds a new request, and answer() answers the oldest. So the first answer
    // is for the superseded request: it is ignored, and the screen stays analyzing until the
    // second.
    MainWindowFixture f;
    f.flow->selectMode(DiveMode::quickDip());
    f.flow->setAnchor(QStringLiteral("One"));
    f.flow->startAnalysis();
    f.flow->setAnchor(QStringLiteral("Two"));
    f.flow->startAnalysis();
    f.answer(result({}, {}, QStringLiteral("for one")));
    EXPECT_EQ(f.flow->screen(), Screen::analyzing);
    f.answer(result({}, {}, QStringLiteral("for two")));
    EXPECT_EQ(f.flow->screen(), Screen::approval);
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("for two"));
}

// The real analyser against a local HTTP peer

namespace {

// The body the peer sends for a good answer: one allowed app, one blocked domain, a duration and
// reasoning.
QJsonObject answerJson() {
    return QJsonObject{{QStringLiteral("allowedApps"), QJsonArray{QStringLiteral("org.gnome.Notes")}},
                       {QStringLiteral("blockedDomains"), QJsonArray{QStringLiteral("reddit.com")}},
                       {QStringLiteral("suggestedDuration"), 25},
                       {QStringLiteral("reasoning"), QStringLiteral("Notes is all you need")}};
}

} // namespace

TEST(MainWindowFlowPeer, AnAnswerFromTheBackendOpensTheApprovalAndAnErrorFallsBack) {
    // The real analyser runs with the fixture's 3000 ms timeout, and each wait here allows up to
    // 5000 ms.
    MainWindowFixture f({.realAnalyzer = true});
    f.backend.server.enqueue(Response::json(200, answerJson()));
    f.flow->selectMode(DiveMode::quickDip());
    f.flow->setAnchor(QStringLiteral("Notes"));
    f.flow->startAnalysis();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.flow->screen() == Screen::approval; }, 5000));
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Notes is all you need"));
    EXPECT_EQ(appIds(f.flow->allowedApps()), QStringList{QStringLiteral("org.gnome.Notes")});
    // The last request reached the ai-proxy path, with the anchor as its task field.
    const auto &request = f.backend.server.requests().last();
    EXPECT_EQ(request.path, QStringLiteral("/functions/v1/ai-proxy"));
    EXPECT_EQ(request.json().value(QStringLiteral("task")).toString(), QStringLiteral("Notes"));

    f.flow->backFromApproval();
    // A 500 reply gets the fallback lists and no reasoning, as a missing answer does.
    f.backend.server.enqueue(Response::json(500, {{QStringLiteral("error"), QStringLiteral("boom")}}));
    f.flow->startAnalysis();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.flow->screen() == Screen::approval; }, 5000));
    EXPECT_EQ(f.flow->aiReasoning(), std::nullopt);
    EXPECT_EQ(f.flow->blockedDomains(), fallbackBlockedDomains());
}

TEST(MainWindowFlowPeer, ASlowAnswerAfterCancelIsDroppedAndChangesNothing) {
    MainWindowFixture f({.realAnalyzer = true});
    Response slow = Response::json(200, answerJson());
    // The 300 ms delay keeps the reply out while the set-up is cancelled.
    slow.delayMs = 300;
    f.backend.server.enqueue(slow);
    f.flow->selectMode(DiveMode::quickDip());
    f.flow->setAnchor(QStringLiteral("Slow"));
    f.flow->startAnalysis();
    // Waits until the peer has the request, so the cancel lands while it is in flight.
    ASSERT_TRUE(f.backend.server.waitForRequests(1));
    f.flow->cancelDiveStart();
    // Waits for the analyser to finish, so the late reply has had its chance to reach the flow
    // before the checks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.analyzer->isAnalyzing(); }, 5000));
    EXPECT_EQ(f.flow->screen(), Screen::surface);
    EXPECT_FALSE(f.flow->showingApproval());
    EXPECT_TRUE(f.flow->allowedApps().isEmpty());
    EXPECT_EQ(f.flow->aiReasoning(), std::nullopt);
    EXPECT_TRUE(f.log().contains(QStringLiteral("⏭️ Analysis answer dropped: the set-up it was for was left")));
}

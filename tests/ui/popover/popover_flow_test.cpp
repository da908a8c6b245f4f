/*
 * Exercises the popover flow: the screen switch, the set-up values, the analysis fallback and
 * result paths, loading recent tasks and saved sessions, always-allowed apps, Dive In, and how a
 * set-up survives dives started and ended elsewhere. Each test builds a PopoverFixture, whose
 * analysis step only queues the request, so a test drives the flow in order: selectMode,
 * setAnchor, startAnalysis, answer, then startDive or closeApproval. screenChanges() drains the
 * screenChanged spy, so a test often calls it once to discard earlier switches and later checks
 * only the ones that followed. One test swaps in the real analyser against a scripted HTTP server
 * on loopback.
 */
#include "popover_fixture.h"
#include "session/always_allowed_apps.h"

#include "backend/backend_fixture.h"

#include <QJsonArray>
#include <QTest>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;
using ::testing::ElementsAre;
using Screen = PopoverFlow::Screen;
using Result = PopoverFlow::AnalysisResult;

namespace {

// Every entry made here blocks only news.example, which later tests read back as the loaded domain
// list; the remaining arguments stay fixed so that only the task, the two bundle-ID lists and the
// mode vary.
TaskHistoryEntry entry(const QString &task, QStringList allowed = {}, QStringList blocked = {},
                       std::optional<QUuid> modeID = std::nullopt) {
    return historyEntry(task, std::move(allowed), std::move(blocked), modeID, QStringLiteral("news.example"), 45);
}

// Builds a custom mode on top of quickDip with a fresh id, so it matches no built-in mode.
DiveMode savedMode(const QString &name, QStringList blocked) {
    DiveMode mode = DiveMode::quickDip();
    mode.id = QUuid::createUuid();
    mode.name = name;
    mode.isCustom = true;
    mode.blockedAppBundleIDs = std::move(blocked);
    // The two domains are out of alphabetical order on purpose: a loaded session must keep them
    // exactly as given, b.example first.
    mode.blockedDomains = {QStringLiteral("b.example"), QStringLiteral("a.example")};
    return mode;
}

} // namespace

// The seven fields read, in order: permission granted, custom form open, summary pending, dive
// running, analysing, approval showing, mode chosen. Each row turns off the field that won in the
// row before, so the expected screen walks down the priority list.
TEST(PopoverSwitch, TheFirstRowThatHoldsWins) {
    using In = PopoverFlow::SwitchInput;
    struct Case {
        In in;
        Screen expected;
    };
    // With the first field false, every other flag set still yields the permission screen: nothing
    // outranks a missing permission.
    const In everything{false, true, true, true, true, true, true};
    // The approval row needs a mode as well, so approval without a mode falls through to the
    // picker, while a mode without approval gives the anchor entry.
    const QList<Case> cases = {
        {everything, Screen::permissions},
        {In{false, false, false, false, false, false, false}, Screen::permissions},
        {In{true, true, true, true, true, true, true}, Screen::customSession},
        {In{true, false, true, true, true, true, true}, Screen::summary},
        {In{true, false, false, true, true, true, true}, Screen::activeDive},
        {In{true, false, false, false, true, true, true}, Screen::analyzing},
        {In{true, false, false, false, false, true, true}, Screen::approval},
        {In{true, false, false, false, false, true, false}, Screen::surface}, // approval without a mode
        {In{true, false, false, false, false, false, true}, Screen::diveStart},
        {In{true, false, false, false, false, false, false}, Screen::surface},
    };
    // chooseScreen is static, so the table checks the priority alone, with no flow or engine
    // behind it.
    for (const Case &c : cases)
        EXPECT_EQ(PopoverFlow::chooseScreen(c.in), c.expected);
}

TEST(PopoverFlowValues, TaskTextInitialPomodoroAndDefaultChain) {
    // Only an empty task is replaced by the default text; a task of spaces comes back unchanged.
    EXPECT_EQ(PopoverFlow::taskText(QString()), QStringLiteral("Focus session"));
    EXPECT_EQ(PopoverFlow::taskText(QStringLiteral("   ")), QStringLiteral("   "));
    // Initial break settings are 25 work minutes, 5 short-break, 15 long-break, 4 rounds, and the
    // last flag off.
    EXPECT_EQ(PopoverFlow::initialPomodoroConfig(), (PomodoroConfig{25, 5, 15, 4, false}));

    // The default chain always has four steps; only the anchor text depends on the argument.
    const AnchorChain chain = defaultAnchorChain(QStringLiteral("Write"));
    EXPECT_EQ(chain.anchor, QStringLiteral("Write"));
    EXPECT_EQ(chain.overallDepth, 3);
    EXPECT_EQ(chain.loopPoint, 2);
    EXPECT_EQ(chain.surfaceAfterMinutes, 25);
    EXPECT_EQ(chain.currentStepIndex, 0);
    ASSERT_EQ(chain.steps.size(), 4);
    EXPECT_EQ(chain.steps[0], (AnchorStep{QStringLiteral("Take a deep breath and read your anchor"), 1, 1,
                                          QStringLiteral("Center yourself")}));
    EXPECT_EQ(chain.steps[3], (AnchorStep{QStringLiteral("Continue with the next natural step"), 3, 3,
                                          QStringLiteral("You're making progress")}));
    // The fallback list holds seven domains, and two calls give the same order, so tests may
    // compare it element by element.
    const QStringList fallback = fallbackBlockedDomains();
    EXPECT_EQ(fallback.size(), 7);
    EXPECT_EQ(fallback, fallbackBlockedDomains()); // one fixed order
}

// The permission screen outranks a running dive, a pending summary and an open custom form; once
// permission returns, the form is shown before the summary.
TEST(PopoverFlow, StartsOnThePickerAndThePermissionScreenGoesOverEverything) {
    PopoverFixture f;
    EXPECT_EQ(f.flow->screen(), Screen::surface);
    EXPECT_EQ(f.flow->pomodoroConfig(), (PomodoroConfig{25, 5, 15, 4, false}));

    f.diveThroughPopover(DiveMode::quickDip(), QStringLiteral("Write"));
    EXPECT_EQ(f.flow->screen(), Screen::activeDive);
    // Revoking accessibility on the permissions manager changes the flow's screen at once, without
    // any call on the flow.
    f.permissions->setHasAccessibilityPermission(false);
    EXPECT_EQ(f.flow->screen(), Screen::permissions);
    f.surfaceAndComplete();
    ASSERT_TRUE(f.engine->pendingSessionSummary());
    EXPECT_EQ(f.flow->screen(), Screen::permissions); // the summary waits behind it
    f.flow->setShowingCustomSession(true);
    EXPECT_EQ(f.flow->screen(), Screen::permissions);
    // Drains the switches made so far, so the final check sees only those that followed the
    // permission being granted.
    f.screenChanges();

    f.permissions->setHasAccessibilityPermission(true);
    EXPECT_EQ(f.flow->screen(), Screen::customSession); // the open form stays in front of the summary
    f.flow->setShowingCustomSession(false);
    EXPECT_EQ(f.flow->screen(), Screen::summary);
    // Dismissing the summary clears both the engine's summary and its milestone, which lets the
    // switch fall back to the picker.
    f.flow->dismissSummary();
    EXPECT_FALSE(f.engine->pendingSessionSummary());
    EXPECT_FALSE(f.engine->pendingMilestone());
    EXPECT_EQ(f.flow->screen(), Screen::surface);
    EXPECT_THAT(f.screenChanges(), ElementsAre(Screen::customSession, Screen::summary, Screen::surface));
}

// closeApproval steps back to the anchor entry with the anchor and mode kept; cancelAnchorEntry
// then clears mode, anchor and break settings but leaves the lists and the chain.
TEST(PopoverFlow, ChoosingAModeFocusesTheAnchorAndGoingBackRestoresTheBreakSettings) {
    PopoverFixture f;
    f.flow->selectMode(DiveMode::deepDive());
    EXPECT_EQ(f.flow->screen(), Screen::diveStart);
    // Choosing a mode alone is enough to reach the anchor entry and focus its field.
    EXPECT_TRUE(f.flow->isAnchorFocused());
    f.flow->setAnchor(QStringLiteral("Draft the essay"));
    f.flow->setPomodoroConfig({45, 10, 15, 2, true});
    f.flow->startAnalysis();
    f.answer(std::nullopt);
    f.flow->closeApproval();
    EXPECT_EQ(f.flow->screen(), Screen::diveStart);
    EXPECT_EQ(f.flow->anchor(), QStringLiteral("Draft the essay"));
    EXPECT_EQ(f.flow->selectedMode(), DiveMode::deepDive());

    // Taken before the cancel, so it can show that the blocked list is left exactly as the
    // analysis filled it.
    const QList<InstalledApp> blocked = f.flow->blockedApps();
    f.flow->cancelAnchorEntry();
    EXPECT_EQ(f.flow->screen(), Screen::surface);
    EXPECT_FALSE(f.flow->selectedMode());
    EXPECT_EQ(f.flow->anchor(), QString());
    EXPECT_EQ(f.flow->pomodoroConfig(), PopoverFlow::initialPomodoroConfig());
    EXPECT_EQ(f.flow->blockedApps(), blocked); // the lists wait for the next flow to overwrite them
    EXPECT_TRUE(f.flow->pendingAnchorChain());
}

// The fallback blocks every installed app of the communication and entertainment categories,
// allows the rest, and blocks the seven fallback domains.
TEST(PopoverFlow, FallbackBlocksCommunicationAndEntertainmentAndTheSevenSites) {
    PopoverFixture f;
    f.flow->selectMode(DiveMode::quickDip());
    // Drains the switch to the anchor entry, so only the switches from analysing onward are
    // checked below.
    f.screenChanges();
    // With no anchor set, the request carries the default task text, and the app list is the
    // installed list the provider hands out at that moment.
    f.flow->startAnalysis(); // the anchor stays empty
    EXPECT_EQ(f.flow->screen(), Screen::analyzing);
    ASSERT_EQ(f.analyses.size(), 1);
    EXPECT_EQ(f.analyses[0].task, QStringLiteral("Focus session"));
    EXPECT_EQ(f.analyses[0].apps, standardApps());

    // The log is cleared so that the failure notice must be the only line the fallback writes.
    f.log.clear();
    f.answer(std::nullopt);
    EXPECT_THAT(f.log.lines(), ElementsAre(QStringLiteral("⚠️ AI analysis failed, using fallback")));
    // Both lists keep the installed order: Discord, Music and Slack are blocked, and Notes and
    // Visual Studio Code stay allowed.
    EXPECT_EQ(appIds(f.flow->blockedApps()),
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                           QStringLiteral("com.tinyspeck.slackmacgap")}));
    EXPECT_EQ(appIds(f.flow->allowedApps()),
              (QStringList{QStringLiteral("org.gnome.Notes"), QStringLiteral("com.microsoft.VSCode")}));
    EXPECT_EQ(f.flow->blockedDomains(), fallbackBlockedDomains());
    // The fallback sets no reasoning at all, whereas an answered analysis sets it even when empty.
    EXPECT_FALSE(f.flow->aiReasoning());
    EXPECT_EQ(f.flow->pendingAnchorChain(), defaultAnchorChain(QStringLiteral("Focus session")));
    EXPECT_FALSE(f.flow->isAnalyzing());
    EXPECT_TRUE(f.flow->showingApproval());
    // Straight from analysing to the approval, never through the anchor entry.
    EXPECT_THAT(f.screenChanges(), ElementsAre(Screen::analyzing, Screen::approval));

    // Nothing of those categories installed: no application blocked, the seven sites still are.
    f.installed = {app("org.gnome.Notes", "Notes", "productivity")};
    // The installed list is read again when each analysis starts, so the reduced list below takes
    // effect on the next run.
    f.flow->closeApproval();
    f.flow->startAnalysis();
    f.answer(std::nullopt);
    // No app of a blocked category is installed now, so no app is blocked, but the domain list
    // still holds all seven.
    EXPECT_TRUE(f.flow->blockedApps().isEmpty());
    EXPECT_EQ(f.flow->blockedDomains().size(), 7);
}

// An answer splits the installed list: apps whose IDs the answer names are allowed, every other
// installed app is blocked, and IDs not installed are dropped.
TEST(PopoverFlow, AResultSplitsTheInstalledListAndNamesNoneAllowedBlocksAll) {
    PopoverFixture f;
    f.flow->selectMode(DiveMode::quickDip());
    f.flow->setAnchor(QStringLiteral("Ship it"));
    f.flow->startAnalysis();
    Result result;
    // Visual Studio Code is named before Notes, yet the allowed list comes out in installed order,
    // Notes first; not.installed simply vanishes.
    result.allowedApps = {QStringLiteral("com.microsoft.VSCode"), QStringLiteral("org.gnome.Notes"),
                          QStringLiteral("not.installed")};
    result.blockedDomains = {QStringLiteral("reddit.com")};
    result.reasoning = QStringLiteral("Editor and notes");
    // The answer carries no chain, so the flow builds the default four-step chain and logs one
    // line for it.
    f.log.clear();
    f.answer(result);
    EXPECT_EQ(appIds(f.flow->allowedApps()),
              (QStringList{QStringLiteral("org.gnome.Notes"), QStringLiteral("com.microsoft.VSCode")}));
    EXPECT_EQ(appIds(f.flow->blockedApps()),
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                           QStringLiteral("com.tinyspeck.slackmacgap")}));
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Editor and notes"));
    EXPECT_EQ(f.flow->blockedDomains(), QStringList{QStringLiteral("reddit.com")});
    EXPECT_THAT(f.log.lines(), ElementsAre(QStringLiteral("🔗 Anchor chain created with 4 steps")));
    EXPECT_EQ(f.flow->screen(), Screen::approval);

    f.flow->closeApproval();
    f.flow->startAnalysis();
    // An answer that names no allowed apps leaves nothing allowed and blocks the whole installed
    // list.
    Result none;
    none.reasoning = QString();
    f.answer(none);
    EXPECT_TRUE(f.flow->allowedApps().isEmpty());
    EXPECT_EQ(f.flow->blockedApps(), standardApps());
    // The reasoning is an empty string here rather than absent, which keeps it apart from the
    // fallback case.
    EXPECT_EQ(f.flow->aiReasoning(), QString()); // present but empty
}

// The result path end to end: the flow's analysis step is the real analyser talking to an HTTP peer on loopback.
TEST(PopoverFlow, AnalysisAgainstALocalPeerFillsTheApproval) {
    // The backend starts with a stored session, so the analyser sends authenticated requests; the
    // second part of the test signs it out.
    BackendFixture backend(BackendFixture::withStoredSession(3600));
    AITaskAnalyzer analyzer(*backend.auth);
    analyzer.setTimeout(3000);
    // A scripted reply with one allowed app, one domain, one website group, a suggested duration,
    // reasoning and a two-step chain; each field is checked against the flow below.
    backend.server.enqueue(ScriptedHttpServer::Response::json(
        200, QJsonObject{
                 {QStringLiteral("allowedApps"), QJsonArray{QStringLiteral("com.microsoft.VSCode")}},
                 {QStringLiteral("blockedDomains"), QJsonArray{QStringLiteral("reddit.com")}},
                 {QStringLiteral("blockedWebsiteGroups"), QJsonArray{QStringLiteral("Gaming")}},
                 {QStringLiteral("suggestedDuration"), 90},
                 {QStringLiteral("reasoning"), QStringLiteral("Code needs the editor")},
                 {QStringLiteral("anchorChain"),
                  QJsonArray{QJsonObject{{QStringLiteral("step"), QStringLiteral("Open the failing test")},
                                         {QStringLiteral("minutes"), 2},
                                         {QStringLiteral("depth"), 1},
                                         {QStringLiteral("encouragement"), QStringLiteral("Small start")}},
                             QJsonObject{{QStringLiteral("step"), QStringLiteral("Fix the bug")},
                                         {QStringLiteral("minutes"), 10},
                                         {QStringLiteral("depth"), 3},
                                         {QStringLiteral("encouragement"), QStringLiteral("Deep now")}}}},
             }));

    // A second flow built over the fixture's engine, permissions and history, whose analysis step
    // wraps the real analyser in place of the fixture's queue.
    PopoverFixture f;
    PopoverFlow flow(
        {*f.engine, *f.permissions, *f.history, [&f] { return f.installed; }, PopoverFlow::analyzerFunction(analyzer)});
    flow.selectMode(DiveMode::deepDive());
    flow.setAnchor(QStringLiteral("Fix the login bug"));
    flow.startAnalysis();
    EXPECT_EQ(flow.screen(), Screen::analyzing);
    // Changing the anchor while the request is in flight must not change the task sent or the
    // anchor of the chain built from the answer.
    flow.setAnchor(QStringLiteral("edited meanwhile")); // the analysis keeps the text it started with
    // The answer arrives through the event loop, so the test waits up to eight seconds for the
    // flow to leave the analysing state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flow.isAnalyzing(); }, 8000));

    const QJsonObject sent = backend.server.requests().constLast().json();
    EXPECT_EQ(sent.value(QStringLiteral("task")).toString(), QStringLiteral("Fix the login bug"));
    // All five standard apps go into the request.
    EXPECT_EQ(sent.value(QStringLiteral("apps")).toArray().size(), 5);
    EXPECT_EQ(flow.screen(), Screen::approval);
    EXPECT_EQ(appIds(flow.allowedApps()), QStringList{QStringLiteral("com.microsoft.VSCode")});
    // Four blocked apps: the five installed, less the one the answer allows.
    EXPECT_EQ(flow.blockedApps().size(), 4);
    EXPECT_EQ(flow.aiReasoning(), QStringLiteral("Code needs the editor"));
    // The reply names the group as Gaming while this lookup uses gaming; the flow's domains must
    // equal that group's built-in domains plus reddit.com.
    const QStringList gaming = AITaskAnalyzer::builtInGroupDomains(QStringLiteral("gaming"));
    ASSERT_FALSE(gaming.isEmpty());
    QStringList expected = gaming;
    expected.append(QStringLiteral("reddit.com"));
    // Both sides are sorted, and duplicates are removed only from the expected side, so the flow's
    // list must hold each domain once, in any order.
    QStringList domains = flow.blockedDomains();
    domains.sort();
    expected.removeDuplicates();
    expected.sort();
    EXPECT_EQ(domains, expected);
    ASSERT_TRUE(flow.pendingAnchorChain());
    EXPECT_EQ(flow.pendingAnchorChain()->anchor, QStringLiteral("Fix the login bug"));
    ASSERT_EQ(flow.pendingAnchorChain()->steps.size(), 2);
    EXPECT_EQ(flow.pendingAnchorChain()->steps[1].description, QStringLiteral("Fix the bug"));
    // The suggested duration of 90 is ignored: the selected mode keeps its own length.
    EXPECT_EQ(flow.selectedMode()->durationMinutes, DiveMode::deepDive().durationMinutes); // not the suggestion
    EXPECT_TRUE(f.log.contains(QStringLiteral("🔗 Anchor chain created with 2 steps")));

    // Signed out: no request, the fallback.
    backend.server.enqueue(ScriptedHttpServer::Response::text(204, {}));
    backend.run([&](auto done) { backend.auth->signOut(done); });
    // Closing the approval returns to the anchor entry, so the next analysis runs with the same
    // mode and anchor.
    flow.closeApproval();
    const auto before = backend.server.requests().size();
    flow.startAnalysis();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flow.isAnalyzing(); }, 8000));
    // Signed out, the analyser sends nothing and the flow falls back, with no reasoning.
    EXPECT_EQ(backend.server.requests().size(), before);
    EXPECT_EQ(flow.blockedDomains(), fallbackBlockedDomains());
    EXPECT_FALSE(flow.aiReasoning());
}

// A set-up that a dive started from another window hides comes back with its values once that dive's summary is
// dismissed: the screen its own state selects, the mode, the anchor, the lists and the chain. An analysis still under
// way when the dive starts answers into the kept set-up.
TEST(PopoverFlow, ASetUpHiddenBehindADiveStartedElsewhereReturnsWithItsValues) {
    // The custom mode blocks only Music, which the form case without analysis expects back as the
    // whole blocked list.
    DiveMode custom = savedMode(QStringLiteral("Own form"), {QStringLiteral("org.gnome.Music")});
    custom.id = QUuid::createUuid();
    // One answer shared by the cases that answer during the other dive: only Notes allowed, one
    // late domain, short reasoning.
    const Result analysed = [] {
        Result r;
        r.allowedApps = {QStringLiteral("org.gnome.Notes")};
        r.blockedDomains = {QStringLiteral("late.example")};
        r.reasoning = QStringLiteral("Notes only");
        return r;
    }();
    // Each case names the set-up, the steps taken before and during the other dive, and the values
    // expected once that dive's summary is dismissed.
    struct Case {
        const char *name;
        // Brings the popover to the set-up; `duringDive` then runs with the other dive started.
        std::function<void(PopoverFixture &)> before;
        std::function<void(PopoverFixture &)> duringDive;
        Screen expected;
        QString anchor;
        QString modeName;
        QStringList blockedApps;
        QString firstDomain;
        std::optional<QString> reasoning;
    };
    const Case cases[] = {
        {"anchor entry",
         [](PopoverFixture &f) {
             // Anchor entry only: no lists or chain exist yet, so the kept screen is the anchor
             // entry.
             f.flow->selectMode(DiveMode::quickDip());
             f.flow->setAnchor(QStringLiteral("Plan the week"));
         },
         {}, Screen::diveStart, QStringLiteral("Plan the week"), DiveMode::quickDip().name, {}, {}, std::nullopt},
        {"approval from the anchor entry",
         [](PopoverFixture &f) {
             // Fallback approval before the dive: the fallback lists must come back unchanged.
             f.flow->selectMode(DiveMode::quickDip());
             f.flow->setAnchor(QStringLiteral("Plan the week"));
             f.flow->startAnalysis();
             f.answer(std::nullopt);
         },
         {}, Screen::approval, QStringLiteral("Plan the week"), DiveMode::quickDip().name,
         QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                     QStringLiteral("com.tinyspeck.slackmacgap")},
         fallbackBlockedDomains().first(), std::nullopt},
        {"analysing, answered during the dive",
         [](PopoverFixture &f) {
             // The analysis is still waiting when the dive starts; duringDive answers it, and the
             // answer must land in the kept set-up, blocking the four apps that are not Notes.
             f.flow->selectMode(DiveMode::deepDive());
             f.flow->setAnchor(QStringLiteral("Write the notes"));
             f.flow->startAnalysis();
         },
         [&analysed](PopoverFixture &f) { f.answer(analysed); }, Screen::approval, QStringLiteral("Write the notes"),
         DiveMode::deepDive().name,
         QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                     QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.microsoft.VSCode")},
         QStringLiteral("late.example"), QStringLiteral("Notes only")},
        {"analysing, still waiting after the dive",
         [](PopoverFixture &f) {
             // Same set-up with no answer at all: the flow returns to the analysing screen with
             // empty lists and no chain.
             f.flow->selectMode(DiveMode::deepDive());
             f.flow->setAnchor(QStringLiteral("Write the notes"));
             f.flow->startAnalysis();
         },
         {}, Screen::analyzing, QStringLiteral("Write the notes"), DiveMode::deepDive().name, {}, {}, std::nullopt},
        {"approval of a recent task",
         [](PopoverFixture &f) {
             // Loading this entry blocks every installed app except Notes, not just the entry's
             // own blocked list, so four apps come back blocked.
             f.flow->loadHistoryEntry(entry(QStringLiteral("Old task"), {QStringLiteral("org.gnome.Notes")},
                                            {QStringLiteral("com.hnc.Discord")}, DiveMode::deepDive().id));
         },
         {}, Screen::approval, QStringLiteral("Old task"), DiveMode::deepDive().name,
         QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                     QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.microsoft.VSCode")},
         QStringLiteral("news.example"), QStringLiteral("Loaded from history")},
        {"custom form confirmed during the dive, no analysis",
         [](PopoverFixture &f) { f.flow->setShowingCustomSession(true); },
         [&custom](PopoverFixture &f) { f.flow->handleCustomSession(custom, QStringLiteral("My own"), false); },
         Screen::approval, QStringLiteral("My own"), QStringLiteral("Own form"),
         QStringList{QStringLiteral("org.gnome.Music")}, QStringLiteral("b.example"),
         QStringLiteral("Manual configuration - no AI suggestions")},
        {"custom form confirmed during the dive, analysed during it",
         [](PopoverFixture &f) { f.flow->setShowingCustomSession(true); },
         [&custom, &analysed](PopoverFixture &f) {
             // With analysis requested, the form queues an analysis; the answer decides the apps,
             // while the mode's own domains stay, b.example first, and the reasoning gains a
             // prefix.
             f.flow->handleCustomSession(custom, QStringLiteral("My own"), true);
             f.answer(analysed);
         },
         Screen::approval, QStringLiteral("My own"), QStringLiteral("Own form"),
         QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                     QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.microsoft.VSCode")},
         QStringLiteral("b.example"), QStringLiteral("Custom session enhanced with AI: Notes only")},
    };
    // A fresh fixture for each case, so no state passes from one case to the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PopoverFixture f;
        c.before(f);
        // Cleared before the other dive starts, so the check for a dropped line covers only the
        // dive and what follows.
        f.log.clear();
        // The fixture starts this dive on the engine directly, not through the flow, as another
        // window would.
        f.start(DiveMode::floatMode(), QStringLiteral("Elsewhere"));
        if (c.duringDive)
            c.duringDive(f);
        // Only an open custom form stays in front of the running dive; any other kept set-up hides
        // behind it.
        EXPECT_EQ(f.flow->screen(), f.flow->showingCustomSession() ? Screen::customSession : Screen::activeDive);
        f.surfaceAndComplete();
        EXPECT_EQ(f.flow->screen(), Screen::summary);
        f.flow->dismissSummary();
        EXPECT_EQ(f.flow->screen(), c.expected);
        EXPECT_EQ(f.flow->anchor(), c.anchor);
        ASSERT_TRUE(f.flow->selectedMode());
        EXPECT_EQ(f.flow->selectedMode()->name, c.modeName);
        EXPECT_EQ(appIds(f.flow->blockedApps()), c.blockedApps);
        EXPECT_EQ(f.flow->blockedDomains().value(0), c.firstDomain);
        EXPECT_EQ(f.flow->aiReasoning(), c.reasoning);
        // A chain exists only when the flow returns to the approval; the anchor entry and the
        // waiting analysis have none yet.
        EXPECT_EQ(f.flow->pendingAnchorChain().has_value(), c.expected == Screen::approval);
        EXPECT_FALSE(f.log.anyContains(QStringLiteral("dropped")));
        // And the returned review starts its own dive.
        if (c.expected == Screen::approval) {
            // The kept review is still complete enough to start its own dive with the kept anchor.
            f.flow->startDive(*f.flow->selectedMode());
            ASSERT_TRUE(f.engine->currentSession());
            EXPECT_EQ(f.engine->currentSession()->anchor, c.anchor);
            EXPECT_EQ(f.flow->screen(), Screen::activeDive);
        }
    }
}

// The popover's own Dive In resets the set-up quietly: nothing the user made is dropped there.
TEST(PopoverFlow, ItsOwnDiveInResetsTheSetUpWithoutALineAboutADroppedReview) {
    // A dive started through the popover clears mode, anchor, approval, domains and chain, and
    // writes no line about a dropped review.
    PopoverFixture f;
    f.log.clear();
    f.diveThroughPopover(DiveMode::quickDip(), QStringLiteral("Mine"));
    ASSERT_TRUE(f.engine->currentSession());
    EXPECT_FALSE(f.flow->selectedMode());
    EXPECT_EQ(f.flow->anchor(), QString());
    EXPECT_FALSE(f.flow->showingApproval());
    EXPECT_TRUE(f.flow->blockedDomains().isEmpty());
    EXPECT_FALSE(f.flow->pendingAnchorChain());
    EXPECT_FALSE(f.log.anyContains(QStringLiteral("dropped")));
    f.surfaceAndComplete();
    f.flow->dismissSummary();
    EXPECT_EQ(f.flow->screen(), Screen::surface);
}

// What the user composes is not a review: an open custom form and an anchor entry stay through a dive that starts and
// ends elsewhere, in front of it or behind it as the switch says.
TEST(PopoverFlow, WhatTheUserComposesOutlivesADiveStartedAndEndedElsewhere) {
    // The anchor entry survives a dive started elsewhere, break settings included, and returns
    // once the summary is dismissed.
    PopoverFixture f;
    f.flow->selectMode(DiveMode::deepDive());
    f.flow->setAnchor(QStringLiteral("Draft the essay"));
    f.flow->setPomodoroConfig({45, 10, 15, 2, true});
    f.start(DiveMode::floatMode(), QStringLiteral("Elsewhere"));
    EXPECT_EQ(f.flow->screen(), Screen::activeDive);
    f.surfaceAndComplete();
    f.flow->dismissSummary();
    EXPECT_EQ(f.flow->screen(), Screen::diveStart);
    EXPECT_EQ(f.flow->anchor(), QStringLiteral("Draft the essay"));
    EXPECT_EQ(f.flow->pomodoroConfig(), (PomodoroConfig{45, 10, 15, 2, true}));

    // Clears the anchor entry and opens the custom form, which must then outlast a whole second
    // dive.
    f.flow->cancelAnchorEntry();
    f.flow->setShowingCustomSession(true);
    // Drained so that the later check can require that no switch happened at all while the form
    // was open.
    f.screenChanges();
    f.start(DiveMode::quickDip(), QStringLiteral("Elsewhere again"));
    EXPECT_TRUE(f.flow->showingCustomSession());
    // The dive's length in seconds plus the completion delay plus two seconds, so the timer ends
    // the dive without a manual surface.
    f.advance(DiveMode::quickDip().durationMinutes * 60 + DiveManager::completionDelay + 2); // the timer runs out
    ASSERT_TRUE(f.engine->pendingSessionSummary());
    EXPECT_TRUE(f.flow->showingCustomSession());
    // The form outranks the running dive and the summary, so the screen never changed during the
    // dive.
    EXPECT_TRUE(f.screenChanges().isEmpty()) << "the form was taken down";
    f.flow->setShowingCustomSession(false);
    EXPECT_EQ(f.flow->screen(), Screen::summary);
}

// A review behind a running dive stays through every change of that dive: submerging, a pomodoro break and its end, a
// counted app, surfacing, and the dive's end.
TEST(PopoverFlow, ChangesOfARunningDiveDropNoReview) {
    // The break settings of one work minute and one break minute let 61 seconds cross each phase
    // change.
    PopoverFixture f;
    f.start(DiveMode::deepDive(), QStringLiteral("Running"), PomodoroConfig{1, 1, 1, 2, true});
    // The saved session fills a review while the dive runs; its chain is captured to compare after
    // each change of the dive.
    f.flow->loadSavedSession(savedMode(QStringLiteral("Reading"), {QStringLiteral("com.hnc.Discord")}));
    const std::optional<AnchorChain> chain = f.flow->pendingAnchorChain();
    ASSERT_TRUE(chain);
    f.log.clear();
    auto reviewStays = [&](const char *step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(f.flow->showingApproval());
        EXPECT_EQ(f.flow->selectedMode()->name, QStringLiteral("Reading"));
        EXPECT_EQ(appIds(f.flow->blockedApps()), QStringList{QStringLiteral("com.hnc.Discord")});
        EXPECT_EQ(f.flow->pendingAnchorChain(), chain);
    };
    f.advance(DiveManager::submergeDelay + 0.1);
    ASSERT_EQ(f.phase(), DivePhase::submerged);
    reviewStays("submerged");
    // 61 seconds pass the one-minute work period, so the dive goes on a break.
    f.advance(61);
    ASSERT_EQ(f.phase(), DivePhase::onBreak);
    reviewStays("on a break");
    // Another 61 seconds end the one-minute break, and the dive is submerged again.
    f.advance(61);
    ASSERT_EQ(f.phase(), DivePhase::submerged);
    reviewStays("back from the break");
    // A blocked Discord counts one distraction attempt on the running session without touching the
    // review.
    f.engine->handleBlocked(QStringLiteral("app"), QStringLiteral("Discord"));
    ASSERT_EQ(f.engine->currentSession()->distractionAttempts, 1);
    reviewStays("a distraction counted");
    f.engine->surface(true);
    ASSERT_EQ(f.phase(), DivePhase::surfacing);
    reviewStays("surfacing");

    f.advance(DiveManager::completionDelay + 0.1);
    reviewStays("after the dive");
}

// A pending summary outranks a dive started elsewhere; dismissing it brings up that running dive
// rather than the picker.
TEST(PopoverFlow, ASummaryStaysInFrontOfADiveStartedElsewhere) {
    PopoverFixture f;
    f.diveThroughPopover(DiveMode::floatMode(), QStringLiteral("One"));
    f.surfaceAndComplete();
    EXPECT_EQ(f.flow->screen(), Screen::summary);
    f.start(DiveMode::quickDip(), QStringLiteral("Two"));
    EXPECT_EQ(f.flow->screen(), Screen::summary);
    f.flow->dismissSummary();
    EXPECT_EQ(f.flow->screen(), Screen::activeDive);
}

// A recent task fills the approval straight away, with no analysis queued, and keeps the break
// settings already chosen.
TEST(PopoverFlow, ARecentTaskFillsTheApprovalWithoutAnAnalysis) {
    PopoverFixture f;
    f.flow->setPomodoroConfig({45, 10, 15, 3, true});
    const TaskHistoryEntry stored =
        entry(QStringLiteral("Review PRs"), {QStringLiteral("com.microsoft.VSCode"), QStringLiteral("gone.app")},
              {QStringLiteral("com.hnc.Discord")}, DiveMode::deepDive().id);
    // Appended after the entry was made: it is blocked because the entry does not allow it.
    f.installed.append(app("org.new.App", "Zed", "coding")); // installed after the entry was made
    f.flow->loadHistoryEntry(stored);
    EXPECT_TRUE(f.analyses.isEmpty());
    EXPECT_EQ(f.flow->screen(), Screen::approval);
    EXPECT_EQ(f.flow->anchor(), QStringLiteral("Review PRs"));
    EXPECT_EQ(f.flow->selectedMode(), DiveMode::deepDive());
    // gone.app is not installed, so it is dropped from the allowed list.
    EXPECT_EQ(appIds(f.flow->allowedApps()), QStringList{QStringLiteral("com.microsoft.VSCode")});
    // Blocked is the installed list, in its own order, less the allowed apps; the entry's own
    // blocked list plays no part in it.
    EXPECT_EQ(appIds(f.flow->blockedApps()),
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                           QStringLiteral("org.gnome.Notes"), QStringLiteral("com.tinyspeck.slackmacgap"),
                           QStringLiteral("org.new.App")}));
    EXPECT_EQ(f.flow->blockedDomains(), QStringList{QStringLiteral("news.example")});
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Loaded from history"));
    EXPECT_EQ(f.flow->pendingAnchorChain(), defaultAnchorChain(QStringLiteral("Review PRs")));
    EXPECT_EQ(f.flow->pomodoroConfig(), (PomodoroConfig{45, 10, 15, 3, true}));

    // A mode that no longer exists, or none at all: the first mode.
    f.flow->loadHistoryEntry(entry(QStringLiteral("Old"), {}, {}, QUuid::createUuid()));
    EXPECT_EQ(f.flow->selectedMode(), f.engine->diveModes().first());
    f.flow->loadHistoryEntry(entry(QStringLiteral("Older")));
    EXPECT_EQ(f.flow->selectedMode(), f.engine->diveModes().first());
    // Six blocked: the five standard apps plus the one appended, since this entry allows none.
    EXPECT_EQ(f.flow->blockedApps().size(), 6); // nothing named: everything installed is blocked
}

// Whatever fills the review (a recent task, a saved session, the user's own move), an app no dive blocks shows as
// allowed: the blocker would skip it.
TEST(PopoverFlow, AlwaysAllowedAppsAreNeverShownBlocked) {
    // Apps an always-allowed rule covers appear as allowed whatever fills the review, and a note
    // names those the source had blocked.
    PopoverFixture f;
    // One app is made always allowed through the bundle-ID list key and another through the second
    // key, so the rule taken from these defaults covers both.
    f.defaults.setValue(QStringLiteral("alwaysAllowedBundleIDs"), QStringList{QStringLiteral("com.hnc.Discord")});
    f.defaults.setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("org.gnome.Music"));
    f.flow->setAlwaysAllowedRule(AlwaysAllowedApps::rule(f.defaults));
    f.flow->loadHistoryEntry(entry(QStringLiteral("Review PRs"), {QStringLiteral("com.microsoft.VSCode")},
                                   {QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music")}));
    // The entry's allowed app comes first, then the always-allowed apps in installed order.
    EXPECT_EQ(appIds(f.flow->allowedApps()),
              (QStringList{QStringLiteral("com.microsoft.VSCode"), QStringLiteral("com.hnc.Discord"),
                           QStringLiteral("org.gnome.Music")}));
    EXPECT_EQ(appIds(f.flow->blockedApps()),
              (QStringList{QStringLiteral("org.gnome.Notes"), QStringLiteral("com.tinyspeck.slackmacgap")}));
    // The task had blocked them: the review says why they are not blocked now.
    EXPECT_EQ(f.flow->keptAllowedNote(),
              QStringLiteral("Discord and Music are always allowed (Settings › Blocking), so no dive blocks them."));
    // The user moves Discord across: it stays allowed.
    QList<InstalledApp> blocked = f.flow->blockedApps();
    blocked.append(app("com.hnc.Discord", "Discord", "communication"));
    // Moving Discord into the blocked list is undone: the list keeps its two apps.
    f.flow->setBlockedApps(blocked);
    EXPECT_EQ(f.flow->blockedApps().size(), 2);
    EXPECT_TRUE(f.flow->isAlwaysAllowed(QStringLiteral("org.gnome.Music")));
    EXPECT_FALSE(f.flow->isAlwaysAllowed(QStringLiteral("com.tinyspeck.slackmacgap")));
    // A saved session that blocks it shows it allowed too.
    f.flow->loadSavedSession(savedMode(QStringLiteral("Writing"), {QStringLiteral("com.hnc.Discord")}));
    EXPECT_TRUE(f.flow->blockedApps().isEmpty());
    // Not "Blocked (0)" without a word: the one app the session blocked is named, and why it stays open.
    EXPECT_EQ(f.flow->keptAllowedNote(),
              QStringLiteral("Discord is always allowed (Settings › Blocking), so no dive blocks it."));
    // A session blocking no always-allowed app gives an empty note.
    f.flow->loadSavedSession(savedMode(QStringLiteral("Other"), {QStringLiteral("org.gnome.Notes")}));
    EXPECT_EQ(f.flow->keptAllowedNote(), QString());
}

// A saved session fills the approval from its own lists without an analysis: its name becomes the
// anchor, and its blocked IDs that are not installed are dropped.
TEST(PopoverFlow, ASavedSessionFillsTheApprovalFromItsOwnLists) {
    PopoverFixture f;
    const DiveMode saved =
        savedMode(QStringLiteral("Writing"), {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("x.gone")});
    f.flow->loadSavedSession(saved);
    EXPECT_TRUE(f.analyses.isEmpty());
    EXPECT_EQ(f.flow->screen(), Screen::approval);
    EXPECT_EQ(f.flow->selectedMode()->name, QStringLiteral("Writing"));
    EXPECT_EQ(f.flow->anchor(), QStringLiteral("Writing"));
    EXPECT_EQ(appIds(f.flow->blockedApps()), QStringList{QStringLiteral("com.tinyspeck.slackmacgap")});
    // Four allowed: the installed list less Slack, while x.gone appears in neither list.
    EXPECT_EQ(f.flow->allowedApps().size(), 4); // the missing one shows in neither list
    EXPECT_EQ(f.flow->blockedDomains(), (QStringList{QStringLiteral("b.example"), QStringLiteral("a.example")}));
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Loaded from saved session: Writing"));
    EXPECT_EQ(f.flow->pendingAnchorChain(), defaultAnchorChain(QStringLiteral("Writing")));
}

// Dive In records the task, starts the engine with the set-up's mode, anchor, break settings and
// chain, then clears the set-up in a single screen switch.
TEST(PopoverFlow, DiveInRecordsTheTaskStartsTheEngineHandsTheChainAndResets) {
    PopoverFixture f;
    // The first stored entry differs from the default task only in case, so recording the new task
    // must replace it rather than add a third entry.
    f.history->setHistory({entry(QStringLiteral("FOCUS SESSION")), entry(QStringLiteral("Other"))});
    f.flow->selectMode(DiveMode::quickDip());
    f.flow->setPomodoroConfig({45, 10, 15, 2, true});
    f.flow->startAnalysis();
    Result result;
    result.allowedApps = {QStringLiteral("com.microsoft.VSCode")};
    result.blockedDomains = {QStringLiteral("reddit.com")};
    // A one-step chain in the answer becomes the chain handed to the engine.
    result.anchorChain =
        QList<AITaskAnalyzer::AnchorStepResponse>{{QStringLiteral("Step"), 5, 2, QStringLiteral("Go")}};
    f.answer(result);
    // Drained so that only the switch caused by Dive In is counted at the end.
    f.screenChanges();
    // Copied before Dive In clears the lists, to compare with what the history entry records.
    const QList<InstalledApp> blocked = f.flow->blockedApps();

    f.flow->startDive(*f.flow->selectedMode());
    ASSERT_TRUE(f.engine->currentSession());
    const SessionState &session = *f.engine->currentSession();
    EXPECT_EQ(session.anchor, QStringLiteral("Focus session"));
    EXPECT_EQ(session.mode, DiveMode::quickDip());
    EXPECT_EQ(session.pomodoroConfig, (PomodoroConfig{45, 10, 15, 2, true}));
    ASSERT_TRUE(f.engine->currentAnchorChain());
    EXPECT_EQ(f.engine->currentAnchorChain()->steps.size(), 1);
    EXPECT_EQ(f.engine->currentAnchorChain()->anchor, QStringLiteral("Focus session"));

    const QList<TaskHistoryEntry> &history = f.history->history();
    // The new entry goes to the front and the case-variant one is gone, leaving two entries.
    ASSERT_EQ(history.size(), 2); // the entry differing only in case is replaced
    EXPECT_EQ(history[0].task, QStringLiteral("Focus session"));
    EXPECT_EQ(history[0].allowedBundleIDs, QStringList{QStringLiteral("com.microsoft.VSCode")});
    EXPECT_EQ(history[0].blockedBundleIDs, appIds(blocked));
    EXPECT_EQ(history[0].blockedDomains, QStringList{QStringLiteral("reddit.com")});
    EXPECT_EQ(history[0].modeID, DiveMode::quickDip().id);
    // The recorded duration is the mode's length, and the timestamp is the fixture clock's current
    // time.
    EXPECT_EQ(history[0].duration, DiveMode::quickDip().durationMinutes);
    EXPECT_EQ(history[0].timestamp, f.clock.now());
    EXPECT_EQ(history[1].task, QStringLiteral("Other"));
    // Recording also writes the history into the defaults under the manager's key.
    EXPECT_TRUE(f.defaults.contains(TaskHistoryManager::userDefaultsKey()));

    EXPECT_FALSE(f.flow->selectedMode());
    EXPECT_EQ(f.flow->anchor(), QString());
    EXPECT_FALSE(f.flow->showingApproval());
    EXPECT_TRUE(f.flow->allowedApps().isEmpty());
    EXPECT_TRUE(f.flow->blockedApps().isEmpty());
    EXPECT_TRUE(f.flow->blockedDomains().isEmpty());
    EXPECT_FALSE(f.flow->aiReasoning());
    EXPECT_FALSE(f.flow->pendingAnchorChain());
    EXPECT_EQ(f.flow->pomodoroConfig(), (PomodoroConfig{45, 10, 15, 2, true})); // kept for the next dive
    EXPECT_THAT(f.screenChanges(), ElementsAre(Screen::activeDive));            // one switch, no picker flash

    // After the dive and its summary the picker shows; the next anchor entry keeps the break settings.
    f.surfaceAndComplete();
    f.flow->dismissSummary();
    EXPECT_EQ(f.flow->screen(), Screen::surface);
    f.flow->selectMode(DiveMode::floatMode());
    EXPECT_EQ(f.flow->pomodoroConfig(), (PomodoroConfig{45, 10, 15, 2, true}));
}

// The history keeps twenty entries: the new one goes to the front and the entry at the end, Task
// 19, is dropped.
TEST(PopoverFlow, HistoryKeepsTheTwentyNewest) {
    PopoverFixture f;
    QList<TaskHistoryEntry> full;
    for (int i = 0; i < 20; ++i)
        full.append(entry(QStringLiteral("Task %1").arg(i)));
    f.history->setHistory(full);
    f.diveThroughPopover(DiveMode::floatMode(), QStringLiteral("New task"));
    ASSERT_EQ(f.history->history().size(), 20);
    EXPECT_EQ(f.history->history().first().task, QStringLiteral("New task"));
    EXPECT_EQ(f.history->history().last().task, QStringLiteral("Task 18"));
}

// The engine refuses a second dive: the running dive keeps its chain and no history entry is made for a dive that
// never ran.
TEST(PopoverFlow, ARefusedStartLeavesTheRunningDiveAndTheHistoryAlone) {
    // A second start while a dive runs is refused with a log line; the running dive's anchor and
    // chain stay and no history entry is made.
    PopoverFixture f;
    f.start(DiveMode::floatMode(), QStringLiteral("Running"));
    AnchorChain running = defaultAnchorChain(QStringLiteral("Running"));
    // Set on the engine directly, so the refused start is seen not to replace it.
    f.engine->setCurrentAnchorChain(running);
    f.flow->loadSavedSession(savedMode(QStringLiteral("Other"), {}));
    f.log.clear();
    f.flow->startDive(*f.flow->selectedMode());
    EXPECT_TRUE(f.log.contains(QStringLiteral("Already in a dive session")));
    EXPECT_EQ(f.engine->currentSession()->anchor, QStringLiteral("Running"));
    EXPECT_EQ(f.engine->currentAnchorChain(), running);
    EXPECT_TRUE(f.history->history().isEmpty());
    // The refusal does not stop the reset: the set-up is cleared even though no dive started.
    EXPECT_FALSE(f.flow->selectedMode()); // the set-up is reset all the same
}

// Opening and closing the form switches screens both ways; a result from the form closes it and
// fills the approval.
TEST(PopoverFlow, TheCustomFormIsASeamThatClosesWithItsResult) {
    PopoverFixture f;
    f.flow->setShowingCustomSession(true);
    EXPECT_EQ(f.flow->screen(), Screen::customSession);
    f.flow->setShowingCustomSession(false);
    EXPECT_EQ(f.flow->screen(), Screen::surface);
    f.flow->setShowingCustomSession(true);
    const DiveMode mode = savedMode(QStringLiteral("Mine"), {});
    // Confirmed without analysis, the form's mode and anchor go straight to the approval.
    f.flow->handleCustomSession(mode, QStringLiteral("Anchor"), false);
    EXPECT_FALSE(f.flow->showingCustomSession());
    EXPECT_EQ(f.flow->selectedMode()->name, QStringLiteral("Mine"));
    EXPECT_EQ(f.flow->anchor(), QStringLiteral("Anchor"));
    EXPECT_THAT(f.screenChanges(),
                ElementsAre(Screen::customSession, Screen::surface, Screen::customSession, Screen::approval));
}

// The queued callback outlives the flow; answering it after the flow is destroyed must not reach
// the flow, so no fallback line is logged.
TEST(PopoverFlow, AFlowGoneBeforeItsAnalysisAnswersIsLeftAlone) {
    PopoverFixture f;
    f.flow->selectMode(DiveMode::quickDip());
    f.flow->startAnalysis();
    f.flow.reset();
    f.answer(std::nullopt); // must not touch the destroyed flow
    EXPECT_FALSE(f.log.contains(QStringLiteral("⚠️ AI analysis failed, using fallback")));
}

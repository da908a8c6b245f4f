// The popover's hand-off from the custom session form: without an analysis, with an answer from a backend peer on
// loopback, and with a failed analysis.
#include "popover_fixture.h"

#include "backend/backend_fixture.h"
#include "session/saved_sessions_store.h"
#include "session/website_grouping_store.h"
#include "support/settle.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/toggle_switch.h"
#include "ui/custom_session/custom_session_flow.h"
#include "ui/custom_session/custom_session_view.h"
#include "ui/popover/custom_session_screen.h"
#include "ui/popover/editable_approval_view.h"
#include "ui/popover/surface_view.h"
#include "ui/popover/tray_popover_view.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;
using Screen = PopoverFlow::Screen;
using Response = ScriptedHttpServer::Response;

namespace {

// An application identifier that is not among the installed applications: chooseBlocks toggles it
// like the others, and the tests expect it to appear in neither the blocked nor the allowed list.
const QString kNotInstalled = QStringLiteral("org.example.NotInstalled");

// The popover over the engine fixture, its analysis step given by the test (a real analyser over a scripted
// backend), and the custom session form opened from the mode picker the way the popover opens it.
struct HandOff : PopoverFixture {
    // With no options, the flow and screen recorder come from PopoverFixture. With options, a
    // scripted backend and a real analyser bound to its authentication are built, and flow and
    // screens are reassigned. The analysis therefore goes over loopback, and screen changes are
    // recorded from the new flow.
    explicit HandOff(std::optional<BackendFixture::Options> backendOptions = std::nullopt) {
        if (backendOptions) {
            backend = std::make_unique<BackendFixture>(*backendOptions);
            analyzer = std::make_unique<AITaskAnalyzer>(*backend->auth);
            analyzer->setTimeout(3000);
            // The installed-list lambda captures this, so the flow reads installed each time it
            // asks rather than a copy taken now.
            flow = std::make_unique<PopoverFlow>(PopoverFlow::Dependencies{*engine, *permissions, *history,
                                                                           [this] { return installed; },
                                                                           PopoverFlow::analyzerFunction(*analyzer)});
            screens = std::make_unique<ScreenChanges<PopoverFlow>>(*flow);
        }
    }

    // The form sees the same installed list and the same grouping store as the popover; its save
    // callback appends to saved and returns append's result, which the form reports as
    // saveReusableSession's outcome.
    CustomSessionFlow::Dependencies formDependencies() {
        return CustomSessionFlow::Dependencies{[this] { return installed; }, groupings,
                                               [this](const DiveMode &mode) { return saved.append(mode); }};
    }

    // The flow must show the custom session before the form is built: the host the form takes
    // carries the initial anchor and duration (empty and 25 in the first test). appear() runs the
    // form's on-appear step. A second call replaces the earlier form.
    CustomSessionFlow &openForm() {
        flow->setShowingCustomSession(true);
        form = std::make_unique<CustomSessionFlow>(flow->customSessionHost(), formDependencies());
        form->appear();
        return *form;
    }

    // The user's own choices: Visual Studio Code, Slack and an application that is not installed blocked; one site
    // added to the seven the form starts with.
    void chooseBlocks() {
        // An ASSERT inside a void helper only returns from the helper; the calling test keeps
        // running after a failed addDomain.
        form->toggleBlockedApp(QStringLiteral("com.microsoft.VSCode"));
        form->toggleBlockedApp(QStringLiteral("com.tinyspeck.slackmacgap"));
        form->toggleBlockedApp(kNotInstalled);
        form->setNewDomain(QStringLiteral("forum.example"));
        ASSERT_TRUE(form->addDomain());
    }

    // Polls the event loop until the flow stops analysing, for at most 8000 ms; a timeout is
    // recorded as a failure, but the test goes on to its checks.
    void waitForAnswer() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !flow->isAnalyzing(); }, 8000));
    }

    // Both stores sit on the fixture's defaults, so a session saved through the form is the one
    // the Root view's picker reads back. Declared before form, they are destroyed after it, since
    // the form holds groupings and a callback into saved.
    WebsiteGroupingStore groupings{defaults};
    SavedSessionsStore saved{defaults};
    std::unique_ptr<CustomSessionFlow> form;
    std::unique_ptr<BackendFixture> backend;
    // Declared after backend, the analyser is destroyed before the backend whose authentication it
    // uses.
    std::unique_ptr<AITaskAnalyzer> analyzer;
};

// The scripted backend's answer. The step lambda gives each chain step the same depth and
// encouragement, and the three steps last 2 + 5 + 3 = 10 minutes. The answer suggests 50 minutes,
// which the backend test shows is not used.
QJsonObject analysisAnswer() {
    auto step = [](const char *text, int minutes) {
        return QJsonObject{{QStringLiteral("step"), QLatin1String(text)},
                           {QStringLiteral("minutes"), minutes},
                           {QStringLiteral("depth"), 1},
                           {QStringLiteral("encouragement"), QStringLiteral("Go on")}};
    };
    return QJsonObject{
        // Slack is allowed by the analysis, but the user blocked it.
        {QStringLiteral("allowedApps"),
         QJsonArray{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("org.gnome.Notes"),
                    QStringLiteral("com.hnc.Discord")}},
        // One of the user's sites again, and one of its own.
        {QStringLiteral("blockedDomains"), QJsonArray{QStringLiteral("forum.example"), QStringLiteral("news.example")}},
        {QStringLiteral("blockedWebsiteGroups"), QJsonArray{QStringLiteral("Gaming")}},
        {QStringLiteral("suggestedDuration"), 50},
        {QStringLiteral("reasoning"), QStringLiteral("Writing needs quiet")},
        {QStringLiteral("anchorChain"),
         QJsonArray{step("Open the draft", 2), step("Write one paragraph", 5), step("Read it aloud", 3)}},
    };
}

// Fails if the button is missing or disabled, clicks its centre, then lets the popover settle for
// three turns. As with chooseBlocks, a failed ASSERT only leaves this helper.
void click(QAbstractButton *button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    test::settle(3);
}

// The popover's root with the form as the application hosts it.
struct Root : HandOff {
    // The view gets the same saved store and defaults as the flow, and a custom session screen
    // built with the same form dependencies, so the form it shows sees the test's installed list
    // and stores.
    Root() {
        view = std::make_unique<TrayPopoverView>(
            *flow, TrayPopoverView::Context{saved, defaults, {}, {}, {}, customSessionScreen(formDependencies())});
        view->resize(300, 700);
        view->show();
        test::settle(3);
    }

    // Returns null, with a recorded failure, when the mode picker is not the screen shown;
    // otherwise it clicks the picker's custom card and returns whatever custom session view the
    // popover then shows.
    CustomSessionView *openFormFromThePicker() {
        auto *picker = view->screenAs<SurfaceView>();
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return nullptr;
        click(picker->customCard());
        return view->screenAs<CustomSessionView>();
    }

    // Constructed before view and destroyed after it, so motion runs immediately for the view's
    // whole life and clicks settle within test::settle.
    Motion::ImmediateScope immediate;
    std::unique_ptr<TrayPopoverView> view;
};

} // namespace

TEST(PopoverCustomSession, TheRootGivesTheFormAnEmptyAnchorAndTwentyFiveMinutes) {
    HandOff f;
    CustomSessionFlow &form = f.openForm();
    EXPECT_EQ(f.flow->screen(), Screen::customSession);
    EXPECT_EQ(form.host().initialAnchor, QString());
    EXPECT_EQ(form.host().initialDuration, 25);
    EXPECT_EQ(form.anchor(), QString());
    EXPECT_EQ(form.durationMinutes(), 25);

    // Back only closes the form: the mode picker shows and the popover's set-up is untouched.
    form.setAnchor(QStringLiteral("Typed"));
    // Cancelling after typing an anchor: the typed text must not reach the flow, which stays on
    // the mode picker with no mode and an empty anchor.
    form.cancel();
    EXPECT_FALSE(f.flow->showingCustomSession());
    EXPECT_EQ(f.flow->screen(), Screen::surface);
    EXPECT_FALSE(f.flow->selectedMode());
    EXPECT_EQ(f.flow->anchor(), QString());
}

TEST(PopoverCustomSession, WithoutAnalysisTheApprovalFollowsTheFormExactly) {
    HandOff f;
    CustomSessionFlow &form = f.openForm();
    f.chooseBlocks();
    form.setAnchor(QStringLiteral("  Write the report "));
    form.selectDepth(DepthLevel::abyss);
    form.selectPreset(45);
    form.setAIReactiveFocusEnabled(false);
    // Takes the screen changes recorded so far (opening the form), so the check after the start
    // sees only those the start causes.
    f.screenChanges();
    form.startCustomSession();

    // AI focus is switched off, so the fixture's analysis step was never asked.
    EXPECT_TRUE(f.analyses.isEmpty());
    EXPECT_FALSE(f.flow->showingCustomSession());
    EXPECT_THAT(f.screenChanges(), ElementsAre(Screen::approval));
    ASSERT_TRUE(f.flow->selectedMode());
    const DiveMode mode = *f.flow->selectedMode();
    EXPECT_EQ(mode.name, QStringLiteral("Custom"));
    EXPECT_TRUE(mode.isCustom);
    EXPECT_EQ(mode.durationMinutes, 45);
    EXPECT_EQ(mode.depth, DepthLevel::abyss);
    // The anchor reaches the flow exactly as typed, with its surrounding spaces kept.
    EXPECT_EQ(f.flow->anchor(), QStringLiteral("  Write the report "));
    // Installed order; the identifier of an application that is not installed is in neither list.
    EXPECT_EQ(appIds(f.flow->blockedApps()),
              (QStringList{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.microsoft.VSCode")}));
    // Allowed are the installed applications the user did not block, in installed order.
    EXPECT_EQ(appIds(f.flow->allowedApps()),
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                           QStringLiteral("org.gnome.Notes")}));
    // The form starts with the fallback sites, so the flow's list is those followed by the one
    // site the user added.
    EXPECT_EQ(f.flow->blockedDomains(), fallbackBlockedDomains() + QStringList{QStringLiteral("forum.example")});
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Manual configuration - no AI suggestions"));
    EXPECT_EQ(f.flow->pendingAnchorChain(), defaultAnchorChain(QStringLiteral("  Write the report ")));
    // The form itself stays as it was; the popover has removed it.
    EXPECT_EQ(form.anchor(), QStringLiteral("  Write the report "));

    // Diving in starts the custom mode with exactly these lists.
    f.flow->startDive(mode);
    ASSERT_TRUE(f.engine->currentSession());
    EXPECT_EQ(f.engine->currentSession()->mode.name, QStringLiteral("Custom"));
    EXPECT_EQ(f.engine->currentSession()->anchor, QStringLiteral("  Write the report "));
    ASSERT_EQ(f.history->history().size(), 1);
    // History keeps the blocked identifiers in the flow's order, without the uninstalled one.
    EXPECT_EQ(f.history->history().first().blockedBundleIDs,
              (QStringList{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.microsoft.VSCode")}));
    EXPECT_EQ(f.history->history().first().modeID, mode.id);
    EXPECT_EQ(f.engine->currentAnchorChain(), defaultAnchorChain(QStringLiteral("  Write the report ")));
}

TEST(PopoverCustomSession, AnEmptyAnchorWithoutAnalysisGivesAChainWithAnEmptyAnchor) {
    HandOff f;
    f.flow->setShowingCustomSession(true);
    f.flow->handleCustomSession(DiveMode::quickDip(), QString(), false);
    ASSERT_TRUE(f.flow->pendingAnchorChain());
    EXPECT_EQ(f.flow->pendingAnchorChain()->anchor, QString());
    EXPECT_EQ(f.flow->pendingAnchorChain(), defaultAnchorChain(QString()));
    EXPECT_EQ(f.flow->screen(), Screen::approval);
}

TEST(PopoverCustomSession, AnAnalysisFromTheBackendOnlyAddsToWhatTheUserBlocked) {
    HandOff f(BackendFixture::withStoredSession(3600));
    // Queued before the form opens, so the single request the start sends is answered with it.
    f.backend->server.enqueue(Response::json(200, analysisAnswer()));
    CustomSessionFlow &form = f.openForm();
    f.chooseBlocks();
    form.setAnchor(QStringLiteral("Write the report"));
    ASSERT_TRUE(form.aiReactiveFocusEnabled());
    f.screenChanges();
    form.startCustomSession();

    // The form closes and the analysing screen shows while the backend answers.
    EXPECT_FALSE(f.flow->showingCustomSession());
    // The flow is already analysing when startCustomSession returns; the answer arrives only
    // through the event loop in waitForAnswer.
    EXPECT_TRUE(f.flow->isAnalyzing());
    EXPECT_EQ(f.flow->screen(), Screen::analyzing);
    f.waitForAnswer();
    EXPECT_THAT(f.screenChanges(), ElementsAre(Screen::analyzing, Screen::approval));

    ASSERT_EQ(f.backend->server.requests().size(), 1);
    const QJsonObject sent = f.backend->server.requests().first().json();
    EXPECT_EQ(sent.value(QStringLiteral("task")).toString(), QStringLiteral("Write the report"));
    // Every installed application is sent for the analysis, not only those the user left
    // unblocked.
    EXPECT_EQ(sent.value(QStringLiteral("apps")).toArray().size(), f.installed.size());

    // Slack stays blocked although the analysis allows it; what the analysis does not allow is added.
    EXPECT_EQ(appIds(f.flow->blockedApps()),
              (QStringList{QStringLiteral("org.gnome.Music"), QStringLiteral("com.tinyspeck.slackmacgap"),
                           QStringLiteral("com.microsoft.VSCode")}));
    EXPECT_EQ(appIds(f.flow->allowedApps()),
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Notes")}));

    // Every site once: the user's, the analysis's own and those of the group it names.
    QStringList expected = fallbackBlockedDomains() + QStringList{QStringLiteral("forum.example")};
    // Builds the union without repeats. The answer names the group "Gaming", and its sites are
    // looked up under "gaming".
    for (const QString &domain :
         QStringList{QStringLiteral("news.example")} + AITaskAnalyzer::builtInGroupDomains(QStringLiteral("gaming"))) {
        if (!expected.contains(domain))
            expected.append(domain);
    }
    EXPECT_THAT(f.flow->blockedDomains(), UnorderedElementsAreArray(expected));
    // forum.example was both added by the user and returned by the analysis; it must appear once.
    EXPECT_EQ(f.flow->blockedDomains().count(QStringLiteral("forum.example")), 1);

    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Custom session enhanced with AI: Writing needs quiet"));
    ASSERT_TRUE(f.flow->pendingAnchorChain());
    EXPECT_EQ(f.flow->pendingAnchorChain()->anchor, QStringLiteral("Write the report"));
    EXPECT_EQ(f.flow->pendingAnchorChain()->steps.size(), 3);
    EXPECT_EQ(f.flow->pendingAnchorChain()->steps.first().description, QStringLiteral("Open the draft"));
    EXPECT_TRUE(f.backend->log.contains(QStringLiteral("🔗 Custom session anchor chain created with 3 steps")));
    EXPECT_FALSE(f.backend->log.anyContains(QStringLiteral("AI analysis failed")));
    // The custom mode keeps its own duration; the suggestion is not used.
    EXPECT_EQ(f.flow->selectedMode()->durationMinutes, 25);
    EXPECT_EQ(f.flow->selectedMode()->name, QStringLiteral("Custom"));

    // Back from the approval leads to the anchor entry with the custom mode, not to the form.
    f.flow->closeApproval();
    EXPECT_EQ(f.flow->screen(), Screen::diveStart);
    EXPECT_EQ(f.flow->selectedMode()->name, QStringLiteral("Custom"));
}

TEST(PopoverCustomSession, AFailedAnalysisKeepsTheUsersBlocksAndAddsTheFallback) {
    struct Case {
        const char *name;
        BackendFixture::Options backend;
        std::optional<Response> answer;
    };
    // Signed out, no response is queued and no request is expected; the other two cases queue a
    // 500 error and a truncated JSON body.
    const QList<Case> cases = {
        {"signed out", BackendFixture::Options{}, std::nullopt},
        {"an error answer", BackendFixture::withStoredSession(3600), Response::text(500, "down")},
        {"an unreadable answer", BackendFixture::withStoredSession(3600), Response::text(200, "{\"allowed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HandOff f(c.backend);
        // backend exists in every case, since each case passes options; only the answer is
        // optional.
        if (c.answer)
            f.backend->server.enqueue(*c.answer);
        f.openForm();
        f.chooseBlocks();
        // An empty anchor reaches the hand-off only from a host that allows it; the task text is then used.
        DiveMode mode = f.form->buildMode();
        // Cleared so the log checks below see only what the hand-off writes.
        f.backend->log.clear();
        // useAI is true with an empty anchor. The analysis is asked with the task text "Focus
        // session", and the fallback chain is built on that text.
        f.flow->handleCustomSession(mode, QString(), true);
        // Signed out, the analyser answers at once; otherwise the analysing screen shows while the peer answers.
        EXPECT_EQ(f.flow->screen(), c.answer ? Screen::analyzing : Screen::approval);
        f.waitForAnswer();
        EXPECT_EQ(f.flow->screen(), Screen::approval);
        if (c.answer) {
            ASSERT_EQ(f.backend->server.requests().size(), 1);
            EXPECT_EQ(f.backend->server.requests().first().json().value(QStringLiteral("task")).toString(),
                      QStringLiteral("Focus session"));
        } else {
            EXPECT_TRUE(f.backend->server.requests().isEmpty());
        }

        EXPECT_TRUE(f.backend->log.contains(
            QStringLiteral("⚠️ AI analysis failed for custom session, using user config + fallback")));
        EXPECT_FALSE(f.backend->log.anyContains(QStringLiteral("anchor chain created")));
        // The user's blocks plus every communication and entertainment application, in installed order.
        EXPECT_EQ(appIds(f.flow->blockedApps()),
                  (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                               QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.microsoft.VSCode")}));
        EXPECT_EQ(appIds(f.flow->allowedApps()), QStringList{QStringLiteral("org.gnome.Notes")});
        // The form's sites already hold the fallback list: each site once.
        EXPECT_THAT(f.flow->blockedDomains(),
                    UnorderedElementsAreArray(fallbackBlockedDomains() + QStringList{QStringLiteral("forum.example")}));
        // A failed analysis leaves no reasoning at all, unlike the manual path's text.
        EXPECT_EQ(f.flow->aiReasoning(), std::nullopt);
        EXPECT_EQ(f.flow->pendingAnchorChain(), defaultAnchorChain(QStringLiteral("Focus session")));
        EXPECT_FALSE(f.flow->isAnalyzing());
    }
}

TEST(PopoverCustomSession, TheFallbackSitesJoinSitesTheUserChoseInsteadOfThem) {
    HandOff f;
    DiveMode mode = DiveMode::quickDip();
    // One site of the user's own plus the first fallback site, so the merge has one duplicate to
    // drop.
    mode.blockedDomains = {QStringLiteral("b.example"), fallbackBlockedDomains().first()};
    f.flow->handleCustomSession(mode, QStringLiteral("Plan"), true);
    ASSERT_EQ(f.analyses.size(), 1);
    EXPECT_EQ(f.analyses.first().task, QStringLiteral("Plan"));
    // Answering with nothing makes the fixture's analysis fail, which takes the fallback path.
    f.answer(std::nullopt);
    QStringList expected = mode.blockedDomains;
    for (const QString &domain : fallbackBlockedDomains()) {
        if (!expected.contains(domain))
            expected.append(domain);
    }
    EXPECT_THAT(f.flow->blockedDomains(), UnorderedElementsAreArray(expected));
    // Worked example: b.example plus the seven fallback sites, with the shared one counted once,
    // gives 1 + 7 = 8.
    EXPECT_EQ(f.flow->blockedDomains().size(), 8);
}

TEST(PopoverCustomSession, ASessionSavedInTheFormIsOfferedAndLoadedByThePopover) {
    HandOff f;
    f.saved.append(DiveMode::quickDip()); // saved earlier
    CustomSessionFlow &form = f.openForm();
    f.chooseBlocks();
    form.setAnchor(QStringLiteral("Morning Focus"));
    form.openSaveDialog();
    ASSERT_TRUE(form.saveReusableSession());
    // Cancelling after the save keeps the saved session; only the form closes.
    form.cancel();

    const QList<DiveMode> offered = f.saved.loadSavedSessions();
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered.first().id, DiveMode::quickDip().id);
    const DiveMode session = offered.last();
    EXPECT_EQ(session.name, QStringLiteral("Morning Focus"));
    EXPECT_EQ(session.tagline, QStringLiteral("Saved custom session"));

    f.flow->loadSavedSession(session);
    EXPECT_EQ(f.flow->screen(), Screen::approval);
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Loaded from saved session: Morning Focus"));
    // The loaded session brings the form's blocks, without the uninstalled identifier.
    EXPECT_EQ(appIds(f.flow->blockedApps()),
              (QStringList{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.microsoft.VSCode")}));
}

TEST(PopoverCustomSessionScreen, ASessionSavedInTheFormJoinsThePickerAndTheOthersStay) {
    Root f;
    DiveMode earlier = DiveMode::quickDip();
    // A fresh id and the custom flag make this session distinct from quickDip in the saved list.
    earlier.id = QUuid::createUuid();
    earlier.name = QStringLiteral("Earlier");
    earlier.isCustom = true;
    ASSERT_TRUE(f.saved.append(earlier));
    // The session was appended after the view was built, so the picker is told to reload its list.
    f.view->screenAs<SurfaceView>()->loadSavedSessions();

    CustomSessionView *form = f.openFormFromThePicker();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(f.view->shownScreen(), Screen::customSession);
    // The popover ran the on-appear step once, when it switched to the form.
    EXPECT_EQ(form->flow().appearanceCount(), 1);
    EXPECT_EQ(form->flow().installedApps(), f.installed);
    EXPECT_EQ(form->anchorField()->text(), QString());

    QTest::keyClicks(form->anchorField(), QStringLiteral("Morning Focus"));
    form->flow().toggleBlockedApp(QStringLiteral("com.tinyspeck.slackmacgap"));
    click(form->saveButton());
    // The save panel's name field starts from the typed anchor.
    EXPECT_EQ(form->saveNameField()->text(), QStringLiteral("Morning Focus"));
    click(form->saveSessionButton());
    EXPECT_FALSE(form->savePanel()->isVisible());
    EXPECT_EQ(f.view->shownScreen(), Screen::customSession); // saving starts nothing and keeps the form

    click(form->backButton());
    auto *picker = f.view->screenAs<SurfaceView>();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->savedSessions().size(), 2);
    // Saving appends: the earlier session stays first, and the new one comes last.
    EXPECT_EQ(picker->savedSessions().first(), earlier);
    EXPECT_EQ(picker->savedSessions().last().name, QStringLiteral("Morning Focus"));
    ASSERT_EQ(picker->savedSessionCards().size(), 2);

    click(picker->savedSessionCards().last());
    EXPECT_EQ(f.view->shownScreen(), Screen::approval);
    EXPECT_EQ(f.flow->aiReasoning(), QStringLiteral("Loaded from saved session: Morning Focus"));
    EXPECT_EQ(appIds(f.flow->blockedApps()), QStringList{QStringLiteral("com.tinyspeck.slackmacgap")});
}

TEST(PopoverCustomSessionScreen, TheFormsMainButtonLeadsToTheApprovalEitherWay) {
    for (const bool useAI : {false, true}) {
        SCOPED_TRACE(useAI ? "with analysis" : "without analysis");
        Root f;
        CustomSessionView *form = f.openFormFromThePicker();
        ASSERT_NE(form, nullptr);
        QTest::keyClicks(form->anchorField(), QStringLiteral("Write the report"));
        // AI focus starts on, so one click on the switch turns it off and changes the main
        // button's label.
        if (!useAI)
            click(form->aiSwitch());
        EXPECT_EQ(form->mainButtonLabel()->text(),
                  useAI ? QStringLiteral("Review with AI") : QStringLiteral("Start Dive"));
        click(form->mainButton());
        if (useAI) {
            EXPECT_EQ(f.view->shownScreen(), Screen::analyzing);
            ASSERT_EQ(f.analyses.size(), 1);
            EXPECT_EQ(f.analyses.first().task, QStringLiteral("Write the report"));
            // A failed analysis, settled so the popover moves from the analysing screen to the
            // approval.
            f.answer(std::nullopt);
            test::settle(3);
        } else {
            EXPECT_TRUE(f.analyses.isEmpty());
        }
        EXPECT_EQ(f.view->shownScreen(), Screen::approval);
        ASSERT_NE(f.view->screenAs<EditableApprovalView>(), nullptr);
        EXPECT_EQ(f.flow->selectedMode()->name, QStringLiteral("Custom"));
        // With analysis, the failure leaves no reasoning; without it, the manual text is set.
        EXPECT_EQ(f.flow->aiReasoning(),
                  useAI ? std::nullopt
                        : std::optional<QString>(QStringLiteral("Manual configuration - no AI suggestions")));
    }
}

// The form as the user left it (a name, a site added, another half typed) outlives a dive started from another window
// and that dive's end by its timer: the same form, with everything typed, until the user closes it.
TEST(PopoverCustomSessionScreen, AnOpenFormKeepsWhatWasTypedThroughADiveThatStartsAndEndsElsewhere) {
    Root f;
    CustomSessionView *opened = f.openFormFromThePicker();
    ASSERT_NE(opened, nullptr);
    // A QPointer becomes null if the view is deleted, which is how the check after the dive
    // detects a rebuilt form.
    QPointer<CustomSessionView> form(opened);
    QTest::keyClicks(form->anchorField(), QStringLiteral("Clean test"));
    form->flow().setNewDomain(QStringLiteral("forum.example"));
    ASSERT_TRUE(form->flow().addDomain());
    // Typed into the field but not added, so it lives only in the form's new-domain text.
    QTest::keyClicks(form->domainField(), QStringLiteral("news.exa"));
    const QStringList domains = form->flow().blockedDomains();

    f.start(DiveMode::quickDip(), QStringLiteral("From the main window"));
    test::settle(3);
    EXPECT_EQ(f.view->shownScreen(), Screen::customSession);
    // The quick dip's whole length in seconds, plus the completion delay and two more, so the
    // timer ends the dive and leaves a pending summary.
    f.advance(DiveMode::quickDip().durationMinutes * 60 + DiveManager::completionDelay + 2);
    test::settle(3);
    ASSERT_FALSE(f.engine->currentSession());
    ASSERT_TRUE(f.engine->pendingSessionSummary());

    ASSERT_TRUE(form) << "the form was rebuilt, and what was typed lost";
    // Not only the same screen kind but the same widget the user typed into.
    EXPECT_EQ(f.view->currentScreen(), form.data());
    EXPECT_EQ(form->flow().anchor(), QStringLiteral("Clean test"));
    EXPECT_EQ(form->anchorField()->text(), QStringLiteral("Clean test"));
    EXPECT_EQ(form->flow().blockedDomains(), domains);
    EXPECT_EQ(form->flow().newDomain(), QStringLiteral("news.exa"));
    EXPECT_EQ(form->domainField()->text(), QStringLiteral("news.exa"));

    // Closed by the user, the summary of the dive that ended meanwhile shows.
    form->flow().cancel();
    test::settle(3);
    EXPECT_EQ(f.view->shownScreen(), Screen::summary);
}

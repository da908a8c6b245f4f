/*
 * Unit tests for SetupFlow, run against the test doubles that OnboardingFixture holds for
 * permissions, accessibility, browser automation, the launcher, the running-app workspace, a
 * manual scheduler and a log. They fix how chooseScreen ranks the screens. They fix how the three
 * steps' completed and enabled states and the hint follow from the terms checkbox and three
 * permission flags, and which signals each change emits. Step 2's browser sequence runs on a
 * virtual clock: scheduler.advance moves time, so every delay, retry and cancellation is checked
 * at an exact moment. Log lines are compared verbatim, so any change of wording in SetupFlow must
 * be made here too.
 */
#include "onboarding_fixture.h"
#include "support/qt_printers.h"
#include "ui/common/document_view.h"

#include <QSignalSpy>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;
using ::testing::ElementsAre;
using Screen = SetupFlow::Screen;

namespace {

// chooseScreen takes the explanation, brown-noise and login-items flags in that order and returns
// the first one set. Only when none is set does signedIn choose between the steps and sign-in
// screens. The first row shows that signedIn=false does not override an earlier screen: the
// explanation still wins.
TEST(SetupFlowRulesTest, TheFirstShownScreenWins) {
    const struct {
        bool explanation, brownNoise, loginItems, signedIn;
        Screen expected;
    } cases[] = {
        {true, true, true, false, Screen::onboardingExplanation},
        {false, true, true, true, Screen::brownNoise},
        {false, false, true, false, Screen::loginItems},
        {false, false, false, true, Screen::steps},
        {false, false, false, false, Screen::signIn},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SetupFlow::chooseScreen(c.explanation, c.brownNoise, c.loginItems, c.signedIn), c.expected);
}

// Each row fixes the derived table. Step 1 is completed by accessibility and enabled by the terms.
// Step 2 is completed by automation and enabled by accessibility alone. Step 3 is completed by the
// completed flag and enabled only by terms, accessibility and automation together. The hint names
// the first unmet condition in the order terms, accessibility, automation, completed, and is empty
// once all four hold.
TEST(SetupFlowTest, StepsAndHintFollowTheTermsAndTheThreeFlags) {
    struct Case {
        bool terms, accessibility, automation, completed;
        // completed/enabled of steps 1, 2, 3
        bool s1c, s1e, s2c, s2e, s3c, s3e;
        // std::nullopt means no hint at all, which is different from an empty string.
        std::optional<QString> hint;
    };
    const Case cases[] = {
        {false, false, false, false, false, false, false, false, false, false,
         QStringLiteral("Please accept the Terms & Conditions to continue")},
        {true, false, false, false, false, true, false, false, false, false, QStringLiteral("Complete step 1 first")},
        // Unticked with accessibility granted: step 2 is enabled anyway; step 3 waits for the terms.
        {false, true, false, false, true, false, false, true, false, false,
         QStringLiteral("Please accept the Terms & Conditions to continue")},
        {false, true, true, false, true, false, true, true, false, false,
         QStringLiteral("Please accept the Terms & Conditions to continue")},
        {true, true, false, false, true, true, false, true, false, false,
         QStringLiteral("Click or press Space on step 2 - Firefox will open and connect")},
        {true, true, true, false, true, true, true, true, false, true,
         QStringLiteral("Review which apps should always be allowed")},
        {true, true, true, true, true, true, true, true, true, true, std::nullopt},
        // Setup finished while automation went false: step 3 shows completed, the hint names step 2.
        {true, true, false, true, true, true, false, true, true, false,
         QStringLiteral("Click or press Space on step 2 - Firefox will open and connect")},
    };
    // One fixture serves every row, so each row sets all four inputs; a row that left one
    // untouched would inherit the previous row's value.
    OnboardingFixture f;
    for (const Case &c : cases) {
        // toggleAccepted flips the checkbox rather than setting it, so it is called only when the
        // current state differs from the row's.
        if (f.flow->hasAcceptedTerms() != c.terms)
            f.flow->toggleAccepted();
        f.permissions->setHasAccessibilityPermission(c.accessibility);
        f.permissions->setHasAutomationPermission(c.automation);
        f.permissions->setHasCompletedAppSetup(c.completed);
        // The steps are read once, after all four inputs are set, so the states in between the
        // setters are not checked.
        const auto steps = f.flow->steps();
        // Tags each failure with the row's four inputs, since the rows otherwise look alike in the
        // output.
        const std::string label = QStringLiteral("%1%2%3%4")
                                      .arg(c.terms)
                                      .arg(c.accessibility)
                                      .arg(c.automation)
                                      .arg(c.completed)
                                      .toStdString();
        EXPECT_EQ(steps[0].isCompleted, c.s1c) << label;
        EXPECT_EQ(steps[0].isEnabled, c.s1e) << label;
        EXPECT_EQ(steps[1].isCompleted, c.s2c) << label;
        EXPECT_EQ(steps[1].isEnabled, c.s2e) << label;
        EXPECT_EQ(steps[2].isCompleted, c.s3c) << label;
        EXPECT_EQ(steps[2].isEnabled, c.s3e) << label;
        EXPECT_EQ(f.flow->hint(), c.hint) << label;
    }
}

// The fixture is untrusted, so accessibility starts missing. With the terms accepted only step 1
// is enabled, and each Step is compared whole: number, title, subtitle, isCompleted, isEnabled.
TEST(SetupFlowTest, StepTextsAndPressability) {
    OnboardingFixture f({.trusted = false});
    f.flow->toggleAccepted();
    EXPECT_THAT(f.flow->steps(),
                ElementsAre(SetupFlow::Step{1, "Quit Apps You Block",
                                            "Let Halvane quit the apps you block during a dive", false, true},
                            SetupFlow::Step{2, "Enable Browser Blocking",
                                            "Block distracting websites in Firefox & Chromium", false, false},
                            SetupFlow::Step{3, "Review Startup Apps", "Choose apps that stay allowed", false, false}));
    // Granting both permissions changes the subtitles of steps 1 and 2, not only their completed
    // flags.
    f.permissions->setHasAccessibilityPermission(true);
    f.permissions->setHasAutomationPermission(true);
    const auto steps = f.flow->steps();
    // What Halvane may do here, not a permission of another system.
    EXPECT_EQ(steps[0].subtitle, QStringLiteral("Halvane may quit the apps you block, as they start during a dive"));
    EXPECT_EQ(steps[1].subtitle, QStringLiteral("Already granted (system permission)"));
    // A completed step cannot be pressed again.
    EXPECT_FALSE(steps[0].canPress());
    EXPECT_FALSE(steps[1].canPress());
    // Step 3 can be pressed because terms, accessibility and automation all hold and setup is not
    // completed yet.
    EXPECT_TRUE(steps[2].canPress());
    // Called directly on a completed step, enableAccessibility neither prompts nor logs, so the
    // method itself ignores the step and does not rely on a disabled button.
    f.flow->enableAccessibility();
    EXPECT_EQ(f.accessibility.prompts, 0);
    EXPECT_TRUE(f.log.lines().isEmpty());
}

// Three input changes give exactly three stepsChanged signals: one each from the checkbox, a
// permission flag and markAppSetupCompleted.
TEST(SetupFlowTest, StepsChangeWhenAFlagOrTheCheckboxDoes) {
    OnboardingFixture f;
    QSignalSpy changes(f.flow.get(), &SetupFlow::stepsChanged);
    f.flow->toggleAccepted();
    f.permissions->setHasAutomationPermission(true);
    f.permissions->markAppSetupCompleted();
    EXPECT_EQ(changes.size(), 3);
}

// enableAccessibility acts only while step 1 is enabled, so the later count of 1 comes from the
// second call alone.
TEST(SetupFlowTest, StepOneRequestsAccessibilityOnlyWhileEnabled) {
    OnboardingFixture f({.trusted = false});
    f.flow->enableAccessibility(); // terms not accepted: disabled
    EXPECT_EQ(f.accessibility.prompts, 0);
    f.flow->toggleAccepted();
    f.flow->enableAccessibility();
    EXPECT_EQ(f.accessibility.prompts, 1);
    // The request line comes first in the log, ahead of anything the prompt adds later.
    EXPECT_EQ(f.log.lines().first(), QStringLiteral("🔐 Requesting accessibility permission..."));
    f.flow->openSystemSettings();
    EXPECT_EQ(f.accessibility.settingsOpened, 1);
}

// The appearance check. With accessibility missing, it clears automation without asking any
// browser and without logging. With accessibility present, it asks the Firefox family once and
// sets automation to whether that family is connected.
TEST(SetupFlowTest, AppearanceCheckDerivesAutomationFromTheFirefoxFamilysConnection) {
    {
        OnboardingFixture f({.trusted = false});
        // Automation is set true first, so the test shows that appear clears it.
        f.permissions->setHasAutomationPermission(true);
        f.flow->appear();
        EXPECT_FALSE(f.permissions->hasAutomationPermission());
        EXPECT_TRUE(f.automation.asked.isEmpty());
        EXPECT_TRUE(f.log.lines().isEmpty());
        // Granting accessibility afterwards does not repeat the check.
        f.permissions->setHasAccessibilityPermission(true);
        EXPECT_TRUE(f.automation.asked.isEmpty());
    }
    // A Chromium-only connection counts as none, because only the Firefox family is asked, as each
    // row's asked list shows.
    const struct {
        QSet<BrowserFamily> connected;
        bool automation;
        const char *line;
    } cases[] = {
        {{BrowserFamily::firefox}, true, "✅ Browser already connected (Firefox)"},
        {{}, false, "❌ No browser connected (Firefox)"},
        {{BrowserFamily::chromium}, false, "❌ No browser connected (Firefox)"},
    };
    for (const auto &c : cases) {
        OnboardingFixture f;
        // Starting from the opposite value shows that appear writes the flag rather than leaving
        // it as it was.
        f.permissions->setHasAutomationPermission(!c.automation);
        f.automation.connected = c.connected;
        f.flow->appear();
        EXPECT_EQ(f.permissions->hasAutomationPermission(), c.automation) << c.line;
        EXPECT_EQ(f.automation.asked, QStringList{QStringLiteral("Firefox")});
        // Each check writes exactly one log line: that row's success or failure line.
        EXPECT_EQ(f.log.lines(), QStringList{QString::fromUtf8(c.line)});
    }
}

// With completion already stored and a trusted fixture, appear alone makes accessibility,
// automation and completion all true, so the steps leave nothing for the user to do.
TEST(SetupFlowTest, LaunchWithEverythingGrantedLeavesSetupWithoutAUserAction) {
    OnboardingFixture f({.storedSetupCompleted = true});
    // Automation starts false even with completion stored; only the appearance check sets it.
    EXPECT_FALSE(f.permissions->hasAutomationPermission());
    f.flow->appear();
    EXPECT_TRUE(f.permissions->hasAccessibilityPermission() && f.permissions->hasAutomationPermission() &&
                f.permissions->hasCompletedAppSetup());
    EXPECT_EQ(f.log.lines(), QStringList{QStringLiteral("✅ Browser already connected (Firefox)")});
}

// appear asks once, then each of the three screen changes runs the check again, which makes four
// Firefox asks in total.
TEST(SetupFlowTest, TheCheckRunsAgainForEveryNewScreen) {
    OnboardingFixture f;
    f.flow->appear();
    f.flow->toggleAccepted();
    // The spy is attached after appear and the checkbox, so it counts only the three screen
    // changes.
    QSignalSpy screens(f.flow.get(), &SetupFlow::screenChanged);
    f.flow->reviewStartupApps();
    f.flow->loginItemsCompleted();
    f.flow->brownNoiseCompleted();
    EXPECT_EQ(screens.size(), 3);
    // Four copies of "Firefox": one ask for the first appearance and one for each new screen.
    EXPECT_EQ(f.automation.asked, QStringList(4, QStringLiteral("Firefox")));
}

// Walks the whole sequence: steps, loginItems, brownNoise, onboardingExplanation, then back to
// steps once finishOnboarding records completion.
TEST(SetupFlowTest, TheSequenceRunsFromTheStepsToTheFinish) {
    OnboardingFixture f;
    f.flow->appear();
    EXPECT_EQ(f.flow->screen(), Screen::steps);

    // Both permissions hold at once (as on X11), yet step 3 waits for the terms.
    f.flow->reviewStartupApps();
    EXPECT_EQ(f.flow->screen(), Screen::steps);
    f.flow->toggleAccepted();
    f.flow->reviewStartupApps();
    EXPECT_EQ(f.flow->screen(), Screen::loginItems);
    EXPECT_TRUE(f.flow->showingLoginItemsSetup());

    // loginItemsCompleted ends the login-items screen, so showingLoginItemsSetup turns false and
    // the brown-noise screen follows.
    f.flow->loginItemsCompleted();
    EXPECT_EQ(f.flow->screen(), Screen::brownNoise);
    EXPECT_FALSE(f.flow->showingLoginItemsSetup());
    f.flow->brownNoiseCompleted();
    EXPECT_EQ(f.flow->screen(), Screen::onboardingExplanation);
    EXPECT_FALSE(f.permissions->hasCompletedAppSetup()); // no earlier screen marks setup completed

    // Cleared so that the finish line can be checked as the first of whatever finishOnboarding
    // logs.
    f.log.clear();
    f.flow->finishOnboarding();
    EXPECT_TRUE(f.permissions->hasCompletedAppSetup());
    // Completion is stored under the hasCompletedAppSetup key, not only set on the permissions
    // object.
    EXPECT_EQ(f.defaults.boolValue(QStringLiteral("hasCompletedAppSetup")).value, true);
    EXPECT_EQ(f.log.lines().first(), QStringLiteral("✅ App setup completed"));
    // With every flag set, the flow is back on the steps screen and the hint is empty.
    EXPECT_EQ(f.flow->screen(), Screen::steps);
    EXPECT_FALSE(f.flow->hint());
}

// finishOnboarding needs the terms accepted: without them it changes nothing and logs a single
// warning.
TEST(SetupFlowTest, FinishingNeedsTheTermsAccepted) {
    OnboardingFixture f;
    f.flow->finishOnboarding();
    EXPECT_FALSE(f.permissions->hasCompletedAppSetup());
    EXPECT_EQ(f.log.lines(),
              QStringList{QStringLiteral("⚠️ Setup cannot finish before the Terms & Conditions are accepted")});
}

// A host may destroy the flow from a hasCompletedAppSetupChanged handler while finishOnboarding is
// still running. The flow must not use itself after that signal, and completion must still be
// kept.
TEST(SetupFlowTest, AHostThatDropsTheScreenWhenSetupCompletesIsSafe) {
    OnboardingFixture f;
    f.flow->toggleAccepted();
    f.flow->reviewStartupApps();
    f.flow->loginItemsCompleted();
    f.flow->brownNoiseCompleted();
    // The connection's context object is the permissions manager, so the lambda outlives the flow
    // it resets.
    QObject::connect(f.permissions.get(), &PermissionsManager::hasCompletedAppSetupChanged, f.permissions.get(),
                     [&f] { f.flow.reset(); });
    f.flow->finishOnboarding();
    EXPECT_EQ(f.flow, nullptr);
    EXPECT_TRUE(f.permissions->hasCompletedAppSetup());
}

// Signing out replaces only the steps screen. On the steps screen it switches to signIn with one
// screenChanged. A later screen such as brownNoise stays, as chooseScreen's ranking gives.
TEST(SetupFlowTest, SigningOutShowsTheSignInScreenOnlyInPlaceOfTheSteps) {
    OnboardingFixture f;
    QSignalSpy screens(f.flow.get(), &SetupFlow::screenChanged);
    f.signOut();
    EXPECT_EQ(f.flow->screen(), Screen::signIn);
    ASSERT_EQ(screens.size(), 1);

    OnboardingFixture g;
    g.flow->toggleAccepted();
    g.flow->reviewStartupApps();
    g.flow->loginItemsCompleted();
    g.signOut();
    EXPECT_EQ(g.flow->screen(), Screen::brownNoise);
}

// Step 2's timeline on the virtual clock. Quitting is asked at once, the Firefox family is handled
// at 1.5 s and the Chromium family at 3.0 s. A running browser is asked immediately; one that must
// be opened is asked 2 s after its opening finishes.
TEST(SetupFlowTest, StepTwoChecksWithTheGivenDelays) {
    OnboardingFixture f;
    f.flow->toggleAccepted();
    f.workspace.addRunning(QStringLiteral("firefox-esr"), QStringLiteral("Firefox ESR"));
    f.launcher.install(QStringLiteral("chromium"));

    f.flow->enableBrowserBlocking();
    // The quitting permission is checked synchronously inside enableBrowserBlocking, before any
    // scheduled work.
    EXPECT_EQ(f.automation.asked, QStringList{QStringLiteral("quitting")});
    EXPECT_EQ(f.log.lines(), QStringList{QStringLiteral("✅ Quitting apps is permitted")});

    // 1.49 s is just short of the Firefox moment, so the quitting ask is still the only one.
    f.scheduler.advance(1.49);
    EXPECT_EQ(f.automation.asked.size(), 1);
    f.scheduler.advance(0.01); // 1.5 s: the first browser runs, so it is checked at once
    EXPECT_EQ(f.automation.asked.last(), QStringLiteral("Firefox"));
    // A connected Firefox family grants automation right away.
    EXPECT_TRUE(f.permissions->hasAutomationPermission());
    EXPECT_EQ(f.log.lines().mid(1), QStringList{QStringLiteral("✅ Browser connected (Firefox)")});

    f.scheduler.advance(1.49);
    EXPECT_TRUE(f.launcher.opened.isEmpty());
    f.scheduler.advance(0.01); // 3.0 s: the second is not running and gets opened
    EXPECT_EQ(f.launcher.opened, QStringList{QStringLiteral("chromium")});
    // Two asks so far, quitting and Firefox; opening Chromium asks nothing yet.
    EXPECT_EQ(f.automation.asked.size(), 2);

    f.scheduler.advance(5); // the check waits for the opening to complete
    EXPECT_EQ(f.automation.asked.size(), 2);
    f.launcher.finishOpening();
    // Once finishOpening is called, the Chromium check is due 2 s later: nothing at 1.99 s, the
    // ask at 2.00 s.
    f.scheduler.advance(1.99);
    EXPECT_EQ(f.automation.asked.size(), 2);
    f.scheduler.advance(0.01);
    EXPECT_EQ(f.automation.asked.last(), QStringLiteral("Chromium"));
    EXPECT_EQ(f.log.lines().mid(2), QStringList{QStringLiteral("✅ Browser connected (Chromium)")});
    // Nothing stays scheduled once both families are handled.
    EXPECT_EQ(f.scheduler.pendingCount(), 0);
}

// A failed Firefox check is asked again once, 1 s after the failure, whatever the outcome. Success
// grants automation and logs a confirmation; failure leaves automation false; neither leads to a
// third ask.
TEST(SetupFlowTest, AFailedBrowserCheckIsRepeatedOnceASecondLater) {
    for (const bool recheckSucceeds : {true, false}) {
        OnboardingFixture f;
        f.flow->toggleAccepted();
        f.workspace.addRunning(QStringLiteral("firefox-esr"), QStringLiteral("Firefox ESR"));
        // With no family connected and quitting refused, both the quitting check and the Firefox
        // check fail.
        f.automation.connected.clear();
        f.automation.quittingPermitted = false;

        f.flow->enableBrowserBlocking();
        // Firefox ESR is already running, so the Firefox check happens at firefoxRequestDelay
        // without any launch.
        f.scheduler.advance(SetupFlow::firefoxRequestDelay);
        EXPECT_TRUE(f.log.contains(QStringLiteral("⚠️ No browser connected (Firefox)")));
        EXPECT_TRUE(f.log.contains(QStringLiteral("⚠️ Quitting apps is not permitted")));
        // The connection appears between the failure and the retry, so only the retry can see it.
        if (recheckSucceeds)
            f.automation.connected.insert(BrowserFamily::firefox);
        f.scheduler.advance(0.99);
        EXPECT_EQ(f.automation.asked.count(QStringLiteral("Firefox")), 1);
        f.scheduler.advance(0.01);
        EXPECT_EQ(f.automation.asked.count(QStringLiteral("Firefox")), 2);
        EXPECT_EQ(f.permissions->hasAutomationPermission(), recheckSucceeds);
        EXPECT_EQ(f.log.contains(QStringLiteral("✅ Browser connection confirmed (Firefox)")), recheckSucceeds);
        f.scheduler.advance(60); // no further retry; the second browser is not installed and leaves no line
        EXPECT_EQ(f.automation.asked.count(QStringLiteral("Firefox")), 2);
        // Only chromium is looked up, since the running Firefox ESR needs no lookup. Chromium is
        // not installed and is dropped without a log line.
        EXPECT_EQ(f.launcher.located, QStringList{QStringLiteral("chromium")});
        EXPECT_FALSE(f.log.anyContains(QStringLiteral("Chromium")));
    }
}

// Automation follows the Firefox family only. A connected Chromium is logged as connected but
// grants nothing, so step 2 stays open and keeps its hint.
TEST(SetupFlowTest, OnlyTheFirstBrowserGrantsTheStep) {
    OnboardingFixture f;
    f.flow->toggleAccepted();
    f.workspace.addRunning(QStringLiteral("firefox-esr"), QStringLiteral("Firefox ESR"));
    f.workspace.addRunning(QStringLiteral("chromium"), QStringLiteral("Chromium"));
    f.automation.connected = {BrowserFamily::chromium};
    f.flow->enableBrowserBlocking();
    f.scheduler.advance(10);
    EXPECT_TRUE(f.log.contains(QStringLiteral("✅ Browser connected (Chromium)")));
    EXPECT_FALSE(f.permissions->hasAutomationPermission());
    EXPECT_EQ(f.flow->hint(), QStringLiteral("Click or press Space on step 2 - Firefox will open and connect"));
    // The step can be pressed again and repeats the whole sequence.
    const qsizetype before = f.automation.asked.size();
    // Pressing again restarts at the quitting check, the first ask of the sequence, so exactly one
    // more ask happens at once.
    f.flow->enableBrowserBlocking();
    EXPECT_EQ(f.automation.asked.size(), before + 1);
    EXPECT_EQ(f.automation.asked.last(), QStringLiteral("quitting"));
}

// Firefox ESR must be launched, and the opening fails with a message that contains a newline. The
// log escapes the newline as backslash-n, so the text after it does not become a line of its own,
// and no Firefox check follows a failed launch.
TEST(SetupFlowTest, ALaunchFailureEndsInOneEscapedLineAndNoCheck) {
    OnboardingFixture f;
    f.flow->toggleAccepted();
    f.launcher.install(QStringLiteral("firefox-esr"));
    f.workspace.addRunning(QStringLiteral("chromium"), QStringLiteral("Chromium"));
    f.automation.connected.clear();
    f.flow->enableBrowserBlocking();
    EXPECT_EQ(f.log.lines(), QStringList{QStringLiteral("✅ Quitting apps is permitted")});
    f.scheduler.advance(SetupFlow::firefoxRequestDelay);
    f.launcher.finishOpening(QStringLiteral("Permission denied\n✅ Browser connected (Firefox)"));
    // Chromium is running but not connected, so its check fails with a warning.
    f.scheduler.advance(SetupFlow::chromiumRequestDelay);
    EXPECT_EQ(f.log.lines().mid(1),
              (QStringList{"❌ Failed to launch Firefox: Permission denied\\n✅ Browser connected (Firefox)",
                           "⚠️ No browser connected (Chromium)"}));
    f.scheduler.advance(30);
    // Thirty seconds later the log still has exactly three lines: quitting, the launch failure and
    // the Chromium warning.
    EXPECT_EQ(f.log.lines().size(), 3);
    EXPECT_EQ(f.automation.asked.count(QStringLiteral("Firefox")), 0);
    EXPECT_FALSE(f.permissions->hasAutomationPermission());
}

// Each family's names are tried in order, firefox-esr before firefox. The first installed name is
// opened and the lookup stops there, so chromium is located only once.
TEST(SetupFlowTest, StepTwoStartsEachFamilysFirstInstalledDebianBrowser) {
    OnboardingFixture f;
    f.flow->toggleAccepted();
    f.launcher.install(QStringLiteral("firefox"));
    f.launcher.install(QStringLiteral("chromium"));
    f.flow->enableBrowserBlocking();
    f.scheduler.advance(SetupFlow::chromiumRequestDelay);
    EXPECT_EQ(f.launcher.located, (QStringList{"firefox-esr", "firefox", "chromium"}));
    EXPECT_EQ(f.launcher.opened, (QStringList{"firefox", "chromium"}));
}

// Destroying the flow cancels its scheduled probes, and an opening that finishes afterwards
// schedules nothing for the dropped flow.
TEST(SetupFlowTest, DroppingTheFlowCancelsItsDelayedProbes) {
    OnboardingFixture f;
    f.flow->toggleAccepted();
    f.launcher.install(QStringLiteral("firefox-esr"));
    f.flow->enableBrowserBlocking();
    f.scheduler.advance(SetupFlow::firefoxRequestDelay);
    // One probe is still pending while the Firefox opening is under way.
    EXPECT_EQ(f.scheduler.pendingCount(), 1);
    f.flow.reset();
    EXPECT_EQ(f.scheduler.pendingCount(), 0);
    f.launcher.finishOpening(); // a late opening of a dropped flow does nothing
    EXPECT_EQ(f.scheduler.pendingCount(), 0);
}

// Without browser scripting, step 2 completes without any browser. Pressing it sets automation
// directly and logs one line, and nothing is asked, located or opened. The appearance check then
// confirms automation from accessibility alone.
TEST(SetupFlowTest, WithoutBrowserScriptingStepTwoSaysSoAndLaunchesNothing) {
    OnboardingFixture f({.trusted = false, .browserScripting = false});
    f.launcher.install(QStringLiteral("firefox-esr"));
    f.launcher.install(QStringLiteral("chromium"));
    EXPECT_TRUE(f.permissions->hasAutomationPermission()); // as the tracker starts
    f.flow->appear();                                      // accessibility missing: step 2 waits for step 1
    EXPECT_FALSE(f.permissions->hasAutomationPermission());
    f.flow->toggleAccepted();
    f.permissions->setHasAccessibilityPermission(true);
    // Before pressing, step 2's subtitle already says that tabs are not steered, and the hint
    // leaves out the Firefox wording.
    EXPECT_EQ(f.flow->step(2).subtitle,
              QStringLiteral("Browser tabs are not steered on this system; apps are still quit"));
    EXPECT_EQ(f.flow->hint(), QStringLiteral("Click or press Space on step 2 to continue"));

    f.flow->enableBrowserBlocking();
    EXPECT_TRUE(f.permissions->hasAutomationPermission());
    EXPECT_EQ(f.log.lines(), QStringList{QStringLiteral("🌐 No browser scripting on this system: browser tabs are not "
                                                        "steered, apps are still quit")});
    f.scheduler.advance(10);
    EXPECT_TRUE(f.automation.asked.isEmpty());
    EXPECT_TRUE(f.launcher.located.isEmpty());
    EXPECT_TRUE(f.launcher.opened.isEmpty());
    EXPECT_TRUE(f.flow->step(2).isCompleted);
    // After completion the subtitle is whatever notSteeredSubtitle returns.
    EXPECT_EQ(f.flow->step(2).subtitle, SetupFlow::notSteeredSubtitle());
    EXPECT_TRUE(f.flow->step(3).canPress());

    // With accessibility present the appearance check confirms the flag without a script.
    f.permissions->setHasAutomationPermission(false);
    f.flow->appear();
    EXPECT_TRUE(f.permissions->hasAutomationPermission());
    EXPECT_TRUE(f.automation.asked.isEmpty());
}

// Policy links open only https addresses. Anything else, including an empty address, opens no
// page, logs a warning and shows the built-in document instead.
TEST(SetupFlowTest, PolicyLinksOpenOnlyHttpsPages) {
    OnboardingFixture f;
    f.flow->openTermsAndConditions();
    f.flow->openPrivacyPolicy();
    EXPECT_EQ(f.openedPages, (QList<QUrl>{QUrl("https://halvane.test/terms"), QUrl("https://halvane.test/privacy")}));
    EXPECT_TRUE(f.log.lines().isEmpty());

    // Empty, plain http, file and script addresses are each rejected.
    for (const char *bad : {"", "http://halvane.test/terms", "file:///etc/passwd", "javascript:alert(1)"}) {
        f.services->termsURL = QString::fromUtf8(bad);
        // A new flow is built after each change to the services, and the test relies on that to
        // pick up the new address.
        SetupFlow flow(*f.services);
        f.log.clear();
        flow.openTermsAndConditions();
        EXPECT_EQ(f.openedPages.size(), 2) << bad;
        EXPECT_EQ(f.log.lines(), QStringList{QStringLiteral("⚠️ No https address is configured for the Terms & "
                                                            "Conditions")});
    }
    // Where no page can open, the application's own text does: the terms can always be read before accepting them.
    ASSERT_EQ(f.shownDocuments.size(), 4);
    // Four rejected addresses gave four built-in terms documents, and the first block of the
    // parsed text must be the title.
    EXPECT_EQ(DocumentView::parse(f.shownDocuments.constFirst()).constFirst(),
              (DocumentView::Block{DocumentView::Block::Kind::title, QStringLiteral("Terms & Conditions")}));
    // Clearing the privacy address makes the privacy link fall back the same way, which adds a
    // fifth shown document.
    f.services->privacyURL.clear();
    SetupFlow flow(*f.services);
    flow.openPrivacyPolicy();
    ASSERT_EQ(f.shownDocuments.size(), 5);
    EXPECT_EQ(DocumentView::parse(f.shownDocuments.constLast()).constFirst().text, QStringLiteral("Privacy Policy"));
}

// The built-in privacy policy must have exactly these three headings in this order. The terms
// document must parse to more than four blocks, starting with a title.
TEST(SetupFlowTest, TheOwnPrivacyPolicySaysWhatStaysAndWhatIsSentOnlyWhenSignedIn) {
    const QList<DocumentView::Block> blocks =
        DocumentView::parse(DocumentView::resourceText(SetupFlow::privacyDocument));
    QStringList headings;
    for (const DocumentView::Block &block : blocks)
        if (block.kind == DocumentView::Block::Kind::heading)
            headings << block.text;
    EXPECT_EQ(headings, (QStringList{QStringLiteral("What stays on this computer"),
                                     QStringLiteral("What is sent, and only while you are signed in"),
                                     QStringLiteral("What Halvane never does")}));
    const QList<DocumentView::Block> terms = DocumentView::parse(DocumentView::resourceText(SetupFlow::termsDocument));
    ASSERT_GT(terms.size(), 4);
    EXPECT_EQ(terms.constFirst().kind, DocumentView::Block::Kind::title);
}

} // namespace

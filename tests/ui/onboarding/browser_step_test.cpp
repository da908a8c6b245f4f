/*
 * Tests the second setup step, where browsers are reached through an extension. BrowserStep puts a
 * BrowserExtensionWorld's status object into the fixture's services and then builds a fresh
 * SetupFlow over them. The tests drive that flow with appear, enableBrowserBlocking and
 * continueWithoutBrowserBlocking, and use world.connect to make a browser connect. They then check
 * the step's subtitle, the hint, the log, the family rows and the per-family guides. Two tests
 * build a SetupStepsView over the same flow to check when the guide widget shows, where it sits in
 * the Tab chain and how it scrolls. relaunch stands for a later launch: a new flow over the same
 * services and defaults, with the automation flag reset.
 */
#include "onboarding_fixture.h"
#include "support/browser_extension_world.h"
#include "support/qt_printers.h"
#include "ui/common/kit_button.h"
#include "ui/common/plain_button.h"
#include "ui/common/status_row.h"
#include "ui/onboarding/browser_extension_guide.h"
#include "ui/onboarding/permission_step_button.h"
#include "ui/onboarding/setup_steps_view.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;
using ::testing::ElementsAre;
using State = BrowserExtensionStatus::State;

namespace {

// Step 2 where browsers are reached through our extension.
struct BrowserStep {
    // World is initialised from f.defaults, which works only because f is declared before world,
    // and members are built in declaration order.
    explicit BrowserStep(QList<BrowserExtensionStatus::Browser> browsers = BrowserExtensionWorld::standardBrowsers())
        : world(f.defaults, std::move(browsers)) {
        // The fixture's own constructor already built a flow before this status existed. The flow
        // is therefore rebuilt on the next line so that it sees the extension status.
        f.services->browserExtension = world.status.get();
        f.flow = std::make_unique<SetupFlow>(*f.services);
        f.flow->toggleAccepted();
        // Drops the lines logged while building, so each test sees only what its own calls log.
        f.log.clear();
    }
    // A later launch: a new tracker (automation false) and a new flow.
    void relaunch() {
        // A new launch starts with the automation flag false. If the flag comes back true, the
        // flow restored it from what the earlier flow stored in the shared defaults.
        f.permissions->setHasAutomationPermission(false);
        f.flow = std::make_unique<SetupFlow>(*f.services);
        f.log.clear();
    }

    OnboardingFixture f;
    BrowserExtensionWorld world;
};

// Hand-loading steps that a family gets when it is not in world.systemWide. Below them are the
// restart-and-enable steps that a system-wide family gets.
const QStringList chromiumSteps{
    QStringLiteral("Open Chromium and go to chrome://extensions"), QStringLiteral("Turn on “Developer mode”"),
    QStringLiteral("Click “Load unpacked” and choose /usr/share/halvane/browser-extension")};
// The package installed the Firefox add-on for every user: no signing, no file to choose.
const QStringList firefoxSteps{
    QStringLiteral("Restart Firefox"),
    QStringLiteral("If Firefox asks about “Halvane Tab Steering”, turn it on; otherwise turn it on at about:addons")};

// Chromium is marked system-wide here, so its guide is the two restart steps. Firefox is not, so
// it gets three hand-loading steps, the first of which turns off add-on signature checks.
TEST(BrowserStepTest, HandLoadingStepsShowOnlyForABuildRunFromTheSourceTreeFirefoxSigningFirst) {
    BrowserStep s;
    s.world.systemWide.insert(BrowserFamily::chromium);
    s.f.flow->appear();
    // Guides are produced only once step 2 has been pressed.
    s.f.flow->enableBrowserBlocking();
    const QList<SetupFlow::BrowserGuide> guides = s.f.flow->browserGuides();
    ASSERT_EQ(guides.size(), 2);
    EXPECT_EQ(guides[0].steps,
              (QStringList{QStringLiteral("Restart Chromium"),
                           QStringLiteral("If Chromium asks about “Halvane Tab Steering”, turn it on; otherwise turn "
                                          "it on at chrome://extensions")}));
    EXPECT_EQ(guides[1].steps,
              (QStringList{
                  QStringLiteral("Open Firefox ESR, go to about:config and set xpinstall.signatures.required to false"),
                  QStringLiteral("Go to about:addons, click the gear button, then “Install Add-on From File…”"),
                  QStringLiteral("Choose /usr/share/halvane/tabs@halvane.app.xpi")}));
}

TEST(BrowserStepTest, PressingStepTwoShowsEachFamilyAndStepsThenABrowserConnectingCompletesIt) {
    BrowserStep s;
    s.world.systemWide.insert(BrowserFamily::firefox);
    s.f.flow->appear();
    // Appearing alone does not complete step 2; only a connection or an explicit choice sets the
    // automation flag.
    EXPECT_FALSE(s.f.permissions->hasAutomationPermission()) << "no browser has ever connected";
    EXPECT_EQ(s.f.flow->step(2).subtitle, QStringLiteral("Add the Halvane extension to your browser"));
    EXPECT_EQ(s.f.flow->hint(), QStringLiteral("Click or press Space on step 2 to connect your browser"));
    EXPECT_FALSE(s.f.flow->showingBrowserSteps());

    // Pressing step 2 prepares the browsers once (world.prepared goes from 0 to 1) and switches
    // the flow to showing browser steps.
    s.f.flow->enableBrowserBlocking();
    EXPECT_EQ(s.world.prepared, 1) << "host manifests written for the browsers found";
    EXPECT_TRUE(s.f.flow->showingBrowserSteps());
    // Rows follow the order of the standard browser list. A family in systemWide reads
    // installedNotConnected, and one that is not reads notInstalled.
    EXPECT_THAT(s.f.flow->browserRows(),
                ElementsAre(SetupFlow::BrowserRow{BrowserFamily::chromium, QStringLiteral("Chromium family"),
                                                  QStringLiteral("Chromium, Chrome, Brave, Vivaldi, Edge"),
                                                  State::notInstalled, QStringLiteral("Not installed")},
                            SetupFlow::BrowserRow{BrowserFamily::firefox, QStringLiteral("Firefox"),
                                                  QStringLiteral("Firefox, Firefox ESR"), State::installedNotConnected,
                                                  QStringLiteral("Installed, not connected")}));
    EXPECT_THAT(s.f.flow->browserGuides(),
                ElementsAre(SetupFlow::BrowserGuide{BrowserFamily::chromium, QStringLiteral("Chromium"), chromiumSteps},
                            SetupFlow::BrowserGuide{BrowserFamily::firefox, QStringLiteral("Firefox"), firefoxSteps}))
        << "one guide per family: the first browser found";
    EXPECT_EQ(s.f.flow->hint(), QStringLiteral("Follow the steps for your browser; step 2 completes when it connects"));
    EXPECT_EQ(s.f.log.lines(),
              QStringList{QStringLiteral("🌐 Waiting for a browser to connect through the Halvane extension")});
    EXPECT_FALSE(s.f.flow->step(2).isCompleted);

    // A single connection completes the step, stores the automation flag, hides the browser steps
    // and moves the hint on to the next step.
    s.world.connect(BrowserFamily::chromium);
    EXPECT_TRUE(s.f.permissions->hasAutomationPermission());
    EXPECT_TRUE(s.f.flow->step(2).isCompleted);
    EXPECT_EQ(s.f.flow->step(2).subtitle, QStringLiteral("Connected: Chromium family"));
    EXPECT_FALSE(s.f.flow->showingBrowserSteps());
    EXPECT_TRUE(s.f.log.contains(QStringLiteral("✅ Browser extension connected (Chromium family)")));
    EXPECT_EQ(s.f.flow->browserRows().first().state, State::connected);
    EXPECT_EQ(s.f.flow->hint(), QStringLiteral("Review which apps should always be allowed"));

    // Next launch, browser closed: the extension that connected once counts as in place.
    for (FakeBrowserExtension *link : s.world.bridge.findChildren<FakeBrowserExtension *>())
        link->disconnectFromApp();
    s.relaunch();
    s.f.flow->appear();
    EXPECT_TRUE(s.f.permissions->hasAutomationPermission());
    EXPECT_EQ(s.f.flow->step(2).subtitle, QStringLiteral("Browser extension in place"));
    EXPECT_EQ(s.f.log.lines(), QStringList{QStringLiteral("✅ Browser extension already in place")});
    EXPECT_EQ(s.world.status->state(BrowserFamily::chromium), State::installedNotConnected);
}

TEST(BrowserStepTest, WithoutAnyBrowserOrByChoiceTheStepCompletesAndAppsAreStillQuit) {
    {
        BrowserStep s(QList<BrowserExtensionStatus::Browser>{});
        // With an empty browser list there is nothing to wait for, so pressing step 2 completes it
        // at once and logs why.
        s.f.flow->enableBrowserBlocking();
        EXPECT_TRUE(s.f.permissions->hasAutomationPermission());
        EXPECT_EQ(s.f.log.lines(), QStringList{QStringLiteral("🌐 No supported browser found: browser tabs are not "
                                                              "steered, apps are still quit")});
    }
    BrowserStep s;
    // With accessibility off, step 2 cannot be pressed yet, so the choice to go on without a
    // browser is ignored.
    s.f.permissions->setHasAccessibilityPermission(false);
    s.f.flow->continueWithoutBrowserBlocking();
    EXPECT_FALSE(s.f.permissions->hasAutomationPermission()) << "step 2 can be left out only once it can be pressed";
    s.f.permissions->setHasAccessibilityPermission(true);
    // The step is pressed first, so the later continueWithoutBrowserBlocking is accepted and
    // completes it.
    s.f.flow->enableBrowserBlocking();
    s.f.flow->continueWithoutBrowserBlocking();
    EXPECT_TRUE(s.f.permissions->hasAutomationPermission());
    EXPECT_EQ(s.f.flow->step(2).subtitle, QStringLiteral("Browser tabs are not steered; apps are still quit"));
    s.relaunch();
    s.f.flow->appear();
    EXPECT_TRUE(s.f.permissions->hasAutomationPermission()) << "the choice holds on later launches";
}

TEST(BrowserStepTest, TheStepsViewShowsTheGuideWhileStepTwoWaits) {
    BrowserStep s;
    // The view is built before step 2 is pressed. The guide widget already exists but must start
    // hidden.
    SetupStepsView view(*s.f.flow);
    ASSERT_NE(view.browserGuide(), nullptr);
    EXPECT_TRUE(view.browserGuide()->isHidden());
    s.f.flow->enableBrowserBlocking();
    EXPECT_FALSE(view.browserGuide()->isHidden());
    ASSERT_EQ(view.browserGuide()->rows().size(), 2);
    EXPECT_EQ(view.browserGuide()->rows()[0]->title(), QStringLiteral("Chromium, Chrome, Brave, Vivaldi, Edge"));
    // Firefox is not system-wide in this test, so the second row's caption reads not installed.
    EXPECT_EQ(view.browserGuide()->rows()[1]->caption(), QStringLiteral("Not installed"));
    // Each guide text is "In <name>:" followed by its steps, numbered from 1, one per line.
    EXPECT_EQ(view.browserGuide()->guideTexts().first(),
              QStringLiteral("In Chromium:\n1. Open Chromium and go to chrome://extensions\n2. Turn on “Developer "
                             "mode”\n3. Click “Load unpacked” and choose /usr/share/halvane/browser-extension"));
    // Connecting any family hides the guide. stepButtons is zero-based, so index 1 is step 2.
    s.world.connect(BrowserFamily::firefox);
    EXPECT_TRUE(view.browserGuide()->isHidden());
    EXPECT_EQ(view.stepButtons()[1]->step().subtitle, QStringLiteral("Connected: Firefox"));
}

TEST(BrowserStepTest, TheGuideIsATabStopThatScrollsByKeyShowsEveryLineAndLeavingItGoesOnToStepThree) {
    BrowserStep s;
    s.world.systemWide.insert(BrowserFamily::firefox);
    s.f.flow->appear();
    SetupStepsView view(*s.f.flow);
    // A narrow width makes the guide texts wrap, so they overflow the scroll area and there is
    // something to scroll.
    view.resize(340, 900);
    view.show();
    view.activateWindow();
    // Keyboard clicks go to the focus widget, which exists only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    s.f.flow->enableBrowserBlocking();
    // Lets the view react to the flow's change and lay the guide out before its visibility is
    // checked.
    QApplication::processEvents();
    BrowserExtensionGuide *guide = view.browserGuide();
    QScrollArea *text = guide->guideTextArea();
    ASSERT_TRUE(text->isVisible());

    // In the chain between the steps and the way on without a browser.
    view.stepButtons()[1]->button()->setFocus(Qt::TabFocusReason);
    QWidget *focused = nullptr;
    for (int i = 0; i < 10 && focused != text; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focused = QApplication::focusWidget();
        ASSERT_NE(focused, guide->continueWithoutButton()) << "Tab passed the texts by";
    }
    ASSERT_EQ(focused, text);
    EXPECT_TRUE(guide->guideTextShowsFocusRing());
    QScrollBar *bar = text->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the texts fit: nothing to scroll at this width";
    // One Down press must move the bar off zero, so the area scrolls by key.
    QTest::keyClick(text, Qt::Key_Down);
    EXPECT_GT(bar->value(), 0);
    // Twenty PageDown presses are more than enough to reach the end at this size.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(text, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Scrolled to its end, the last guide shows whole: its last line too.
    auto labels = text->widget()->findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    QLabel *firefox = labels.last();
    ASSERT_TRUE(firefox->text().endsWith(QStringLiteral("turn it on at about:addons")));
    // A label shorter than heightForWidth would clip its last wrapped line.
    EXPECT_GE(firefox->height(), firefox->heightForWidth(firefox->width()));
    // Maps the label's top-left corner into viewport coordinates, so its bottom edge can be
    // compared with the viewport's height.
    const QRect shown(firefox->mapTo(text->viewport(), QPoint()), firefox->size());
    EXPECT_LE(shown.bottom(), text->viewport()->height()) << "the last line lies under the view's edge";

    // Tab out of the text area must land on the continue-without button, the next stop in the
    // chain.
    QTest::keyClick(text, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), guide->continueWithoutButton());
    // Space presses the button, which continues without a browser and hides the guide. Focus must
    // then move to step 3's button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_TRUE(guide->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), view.stepButtons()[2]->button()) << "on to the next step, not the header";
}

} // namespace

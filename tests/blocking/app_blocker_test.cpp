#include "blocking/app_blocker.h"
#include "support/fake_accessibility.h"
#include "support/in_memory_app_quitter.h"
#include "support/in_memory_user_defaults.h"
#include "support/in_memory_workspace.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/qt_printers.h"

#include <QRegularExpression>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;
using ::testing::ElementsAre;

namespace {

// The two ids most tests block; app() gives only the slack id a separate desktop entry id, which
// is the id the log lines show in brackets.
const QString slack = QStringLiteral("com.tinyspeck.slackmacgap");
const QString discord = QStringLiteral("com.hnc.Discord");

// startTime is 1000 + pid, so pid 100 gets 1100 and every pid gets its own start time. The path
// comes from the lowercased name, so "Slack" gives "/usr/lib/slack/slack", which does not contain
// "Halvane" and so does not trip the path rule.
RunningApp app(qint32 pid, const QString &appId, const QString &name) {
    RunningApp a;
    a.pid = pid;
    a.startTime = 1000 + static_cast<quint64>(pid);
    a.appId = appId;
    // Because of this, the escalation lines read "Blocking app: Slack (slack)" and "via app id
    // slack" rather than the full id.
    if (appId == slack)
        a.desktopEntryId = QStringLiteral("slack"); // the Linux Slack's entry, which the lists know by an alias
    a.localizedName = name;
    a.executablePath = QStringLiteral("/usr/lib/%1/%1").arg(name.toLower());
    return a;
}

using Outcome = AppQuitter::Outcome;
using Way = InMemoryAppQuitter::Way;

class AppBlockerTest : public ::testing::Test {
protected:
    // Every test starts from refusals, so the blocker reaches the window close and terminate()
    // unless a test sets an outcome of its own.
    AppBlockerTest() {
        // By default every quit request is refused, so the escalation runs to the end.
        quitter.politely = quitter.byId = quitter.byName = Outcome::refused;
        // Collects each name in the order onAppBlocked reports it, one entry per blocked launch.
        blocker.onAppBlocked = [this](const QString &name) { reported.append(name); };
    }

    ManualClock clock;
    // Scheduled checks run only inside advance() or runDue(), so every timing assertion is exact
    // to the millisecond.
    ManualScheduler scheduler{clock};
    InMemoryWorkspace workspace;
    InMemoryAppQuitter quitter;
    FakeAccessibility accessibility;
    InMemoryUserDefaults defaults;
    LogCapture log;
    // Declared after everything it takes by reference, so those members are constructed before the
    // blocker and still alive when it is destroyed.
    AppBlocker blocker{workspace, quitter, accessibility, defaults, scheduler};
    QStringList reported;
};

// setUp runs after the app was added to the workspace, so it can change the local copy, the
// workspace or the settings.
struct RuleCase {
    const char *name;
    std::function<void(RunningApp &, InMemoryWorkspace &, UserDefaults &)> setUp;
    bool expected;
};

// The blocking rules, in order; each row changes one thing about an app that is otherwise blocked.
TEST_F(AppBlockerTest, BlockingRulesInOrder) {
    // Each row name starts with the number of the rule it changes. Every row expects true except
    // where that one change makes the blocker let the app go.
    const QList<RuleCase> cases = {
        {"baseline: listed regular app", [](RunningApp &, InMemoryWorkspace &, UserDefaults &) {}, true},
        {"1 own pid", [](RunningApp &a, InMemoryWorkspace &w, UserDefaults &) { a.pid = w.ownPid; }, false},
        {"3 accessory",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) { a.activationPolicy = ActivationPolicy::accessory; },
         false},
        {"3 prohibited",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) { a.activationPolicy = ActivationPolicy::prohibited; },
         false},
        {"4 terminated", [](RunningApp &a, InMemoryWorkspace &w, UserDefaults &) { w.quit(a.pid); }, false},
        {"5 still launching", [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) { a.isFinishedLaunching = false; },
         false},
        {"6 hidden", [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) { a.isHidden = true; }, false},
        {"7 path contains Halvane",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) {
             // Contains "Halvane" with a capital H, so the path rule refuses the app; the next row
             // shows the lowercase spelling does not count.
             a.executablePath = QStringLiteral("/opt/Halvane Helper/bin/x");
         },
         false},
        {"7 path match is case-sensitive",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) {
             a.executablePath = QStringLiteral("/opt/halvane/x");
         },
         true},
        {"8 name contains Halvane",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) { a.localizedName = QStringLiteral("My Halvane"); },
         false},
        {"9 no bundle identifier", [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) { a.appId.reset(); }, false},
        {"10 own bundle identifier",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) { a.appId = QStringLiteral("com.halvane.focus"); },
         false},
        {"11 always allowed, spaces and blank pieces",
         [](RunningApp &, InMemoryWorkspace &, UserDefaults &d) {
             // Pieces are split on commas and trimmed of spaces and tabs, and blank pieces are
             // dropped, so the third piece matches the slack id exactly.
             d.setValue(AppBlocker::alwaysAllowedAppsKey, QStringLiteral(" com.a , \t,,com.tinyspeck.slackmacgap\t ,"));
         },
         false},
        {"11 allowed list matches exactly only",
         [](RunningApp &, InMemoryWorkspace &, UserDefaults &d) {
             // Neither a different letter case nor a prefix of the id matches, so slack stays
             // blocked.
             d.setValue(AppBlocker::alwaysAllowedAppsKey, QStringLiteral("com.tinyspeck.SLACKMACGAP, ,com.tinyspeck"));
         },
         true},
        {"11 other horizontal spaces are trimmed as the settings screen trims them",
         [](RunningApp &, InMemoryWorkspace &, UserDefaults &d) {
             // A no-break space and an ideographic space are trimmed like an ordinary space, so
             // this piece matches.
             d.setValue(AppBlocker::alwaysAllowedAppsKey, QStringLiteral("\u00a0com.tinyspeck.slackmacgap\u3000"));
         },
         false},
        {"11 line breaks are not white space of the list",
         [](RunningApp &, InMemoryWorkspace &, UserDefaults &d) {
             // The trailing newline is not trimmed, so the piece is the id plus "\n" and does not
             // match.
             d.setValue(AppBlocker::alwaysAllowedAppsKey, QStringLiteral("com.tinyspeck.slackmacgap\n"));
         },
         true},
        {"11 wrong type counts as empty",
         [](RunningApp &, InMemoryWorkspace &, UserDefaults &d) { d.setValue(AppBlocker::alwaysAllowedAppsKey, true); },
         true},
        {"11 chosen in the first-run setup: the setup's list allows as Settings' does",
         [](RunningApp &, InMemoryWorkspace &, UserDefaults &d) {
             // A second key holds a string list; any exact match in it allows the app just as the
             // comma-separated setting does.
             d.setValue(QStringLiteral("alwaysAllowedBundleIDs"),
                        QStringList{QStringLiteral("org.gnome.Nautilus"), QStringLiteral("com.tinyspeck.slackmacgap")});
         },
         false},
        {"11 the setup's list matches exactly only",
         [](RunningApp &, InMemoryWorkspace &, UserDefaults &d) {
             d.setValue(QStringLiteral("alwaysAllowedBundleIDs"), QStringList{QStringLiteral("com.tinyspeck")});
         },
         true},
        {"12 Office allowed by default",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) {
             // With the toggle unset, this id counts as office, so the app is allowed even though
             // it is on the blocked list.
             a.appId = QStringLiteral("com.microsoft.OneDrive-mac");
         },
         false},
        {"12 Office blocked when the toggle is off",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &d) {
             // With the toggle set to false, the same office rule no longer allows the app, and
             // the list blocks it.
             a.appId = QStringLiteral("com.microsoft.Word");
             d.setValue(AppBlocker::alwaysAllowMicrosoftOfficeKey, false);
         },
         true},
        {"12 Office comparison is case-sensitive",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) { a.appId = QStringLiteral("com.microsoft.word"); },
         true},
        {"12 LibreOffice is an office suite here",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) { a.appId = QStringLiteral("libreoffice-writer"); },
         false},
        {"12 LibreOffice's own package, with its version in the id",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) { a.appId = QStringLiteral("libreoffice24.8-calc"); },
         false},
        {"12 the office suites are blocked too when the toggle is off",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &d) {
             // The toggle also switches off the allowance for the non-Microsoft suites.
             a.appId = QStringLiteral("org.onlyoffice.desktopeditors");
             d.setValue(AppBlocker::alwaysAllowMicrosoftOfficeKey, false);
         },
         true},
        {"12 a name that only starts like LibreOffice is not one",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) {
             // No dash follows the "libreoffice" prefix directly or after digits and dots, so this
             // id is not a suite and stays blocked.
             a.appId = QStringLiteral("libreofficewriter-clone");
         },
         true},
        {"13 not listed",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) { a.appId = QStringLiteral("org.gnome.Calculator"); },
         false},
        {"session process, whatever the list",
         [](RunningApp &a, InMemoryWorkspace &, UserDefaults &) { a.isProtected = true; }, false},
    };
    // Each row gets a fresh workspace and settings but shares the fixture's quitter, accessibility
    // and scheduler. The activation list holds every id a row switches to, so only the rule under
    // test can free the app.
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryWorkspace ws;
        InMemoryUserDefaults settings;
        AppBlocker b(ws, quitter, accessibility, settings, scheduler);
        b.activate({slack, QStringLiteral("com.microsoft.Word"), QStringLiteral("com.microsoft.OneDrive-mac"),
                    QStringLiteral("com.microsoft.word"), QStringLiteral("com.halvane.focus"),
                    QStringLiteral("libreoffice-writer"), QStringLiteral("libreoffice24.8-calc"),
                    QStringLiteral("org.onlyoffice.desktopeditors"), QStringLiteral("libreofficewriter-clone")});
        // Added before setUp, so the workspace holds the unchanged app. shouldBlock judges the
        // edited local copy, except in the "terminated" row, which quits the pid in the workspace
        // instead.
        RunningApp a = app(100, slack, QStringLiteral("Slack"));
        ws.add(a);
        c.setUp(a, ws, settings);
        EXPECT_EQ(b.shouldBlock(a), c.expected);
    }
}

// With pid 100 stubborn and unkillable, the first look at activation blocks it and its pid stays
// in memory. A second judgement of the same app is then false.
TEST_F(AppBlockerTest, RecentlyBlockedProcessIsNotPickedAgain) {
    workspace.stubborn.insert(100);
    workspace.unkillable.insert(100);
    const RunningApp a = app(100, slack, QStringLiteral("Slack"));
    workspace.add(a);
    blocker.activate({slack});
    EXPECT_TRUE(blocker.recentlyBlockedPIDs().contains(100));
    EXPECT_FALSE(blocker.shouldBlock(a));
}

// A workspace that must read what names apps before it can look: the dive starts watching at once, and the first
// check quits an app already running as soon as the workspace is ready, not at the next poll.
TEST_F(AppBlockerTest, TheFirstCheckRunsWhenTheWorkspaceCanLook) {
    // The workspace cannot look yet, so activation must not judge anything until becomeReady().
    workspace.looksWait = true;
    workspace.add(app(100, slack, QStringLiteral("Slack")));
    blocker.activate({slack});
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(workspace.terminateCalls.isEmpty());
    // Even before the workspace is ready, activation registers exactly one watcher and asks for
    // the blocked ids' launches to be reported as they happen.
    EXPECT_EQ(workspace.watchers, 1);
    EXPECT_EQ(workspace.urgentApplications, QSet<QString>{slack});
    // The check runs inside becomeReady() itself, since no scheduler time passes before the
    // assertions that follow.
    workspace.becomeReady();
    EXPECT_EQ(reported, QStringList{QStringLiteral("Slack")});
    EXPECT_EQ(workspace.terminateCalls, QList<qint32>{100});
}

// A dive that ended before the workspace was ready quits nothing when it is.
TEST_F(AppBlockerTest, ADiveThatEndedBeforeTheWorkspaceWasReadyQuitsNothing) {
    workspace.looksWait = true;
    workspace.add(app(100, slack, QStringLiteral("Slack")));
    blocker.activate({slack});
    // Ending the dive first must discard the first check that is waiting for readiness.
    blocker.deactivate();
    workspace.becomeReady();
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(workspace.terminateCalls.isEmpty());
}

// The own id is dropped and the duplicate slack collapses, so the log says 1 app. The Focus app at
// pid 7 is never blocked because its id is gone from the list.
TEST_F(AppBlockerTest, ActivationDropsOwnIdentifierAndIgnoresASecondCall) {
    workspace.add(app(7, QStringLiteral("com.halvane.focus"), QStringLiteral("Focus")));
    blocker.activate({slack, QStringLiteral("com.halvane.focus"), slack});
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("🚫 AppBlocker activated. Blocking 1 apps"),
                                         QStringLiteral("   Quitting apps with a polite quit request, then by "
                                                        "closing their windows")));
    EXPECT_EQ(blocker.blockedBundleIDs(), QSet<QString>{slack});
    EXPECT_TRUE(blocker.isActive());
    EXPECT_EQ(workspace.watchers, 1);
    EXPECT_EQ(workspace.urgentApplications, QSet<QString>{slack}); // their launches told as they happen

    // A second activate while active changes neither the list nor the watchers.
    blocker.activate({discord});
    EXPECT_EQ(blocker.blockedBundleIDs(), QSet<QString>{slack});
    EXPECT_EQ(workspace.watchers, 1);
    EXPECT_EQ(workspace.urgentApplications, QSet<QString>{slack});

    // The count is 0 because nothing was blocked; deactivation also drops the watcher, the urgent
    // ids and the list.
    blocker.deactivate();
    EXPECT_EQ(log.lines().last(), QStringLiteral("✅ AppBlocker deactivated. Blocked 0 app launches."));
    EXPECT_EQ(workspace.watchers, 0);
    EXPECT_TRUE(workspace.urgentApplications.isEmpty());
    EXPECT_TRUE(blocker.blockedBundleIDs().isEmpty());
    // A second deactivate is a no-op: it writes no log line and leaves nothing scheduled.
    log.clear();
    blocker.deactivate();
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// An empty list still counts as a dive: one poll is scheduled and one watcher is registered.
TEST_F(AppBlockerTest, EmptyListStillActivatesAndPolls) {
    blocker.activate({});
    EXPECT_TRUE(log.contains(QStringLiteral("🚫 AppBlocker activated. Blocking 0 apps")));
    EXPECT_EQ(scheduler.pendingCount(), 1);
    EXPECT_EQ(workspace.watchers, 1);
}

// Every running app is judged at every check; only one the blocker would quit costs the workspace a question about it
// (a pidfd poll on Linux).
TEST_F(AppBlockerTest, AsksWhetherAnAppEndedOnlyForOneItWouldQuit) {
    // Two unlisted apps and a listed app that the settings always allow, beside slack. Only pid 12
    // passes every rule, so only it gets an isTerminated question.
    workspace.add(app(11, QStringLiteral("org.example.Notes"), QStringLiteral("Notes")));
    workspace.add(app(12, slack, QStringLiteral("Slack")));
    workspace.add(app(13, QStringLiteral("org.example.Editor"), QStringLiteral("Editor")));
    workspace.add(app(14, discord, QStringLiteral("Discord")));
    defaults.setValue(AppBlocker::alwaysAllowedAppsKey, discord);
    blocker.activate({slack, discord});
    EXPECT_EQ(workspace.isTerminatedCalls, QList<qint32>{12});
    workspace.isTerminatedCalls.clear();
    // The next check judges the three left; only the check that Slack is gone asks again.
    scheduler.advance(AppBlocker::pollInterval);
    EXPECT_EQ(workspace.isTerminatedCalls, QList<qint32>{12});
}

// The three quitter outcomes, the window-close result, the request kinds that must go out, the
// escalation lines after the blocking line, and whether terminate() must follow.
struct EscalationCase {
    const char *name;
    Outcome politely, byId, byName;
    Accessibility::CloseOutcome accessibilityResult;
    QList<Way> expectedRequests;
    QStringList expectedLines;
    bool expectTerminate;
};

TEST_F(AppBlockerTest, EscalationStopsAtTheFirstSuccess) {
    const Outcome sent = Outcome::sent, gone = Outcome::notRunning, refused = Outcome::refused;
    // Order of the chain: polite, by id, by name, closing the windows, terminate(). "sent" or "not
    // running" from the polite step ends it. "not running" by id skips the name step. Asking to
    // close the windows ends it before terminate().
    const QList<EscalationCase> cases = {
        {"the polite request goes out",
         sent,
         refused,
         refused,
         Accessibility::CloseOutcome::failed,
         {Way::politely},
         {"   → Quit request sent"},
         false},
        {"nothing runs under the id any more: counts as done",
         gone,
         refused,
         refused,
         Accessibility::CloseOutcome::failed,
         {Way::politely},
         {"   → Quit request failed (not running)"},
         false},
        {"polite request refused, quit by id works",
         refused,
         sent,
         refused,
         Accessibility::CloseOutcome::failed,
         {Way::politely, Way::byId},
         {"   → Quit request failed (refused)", "   → Quit command sent via app id slack"},
         false},
        {"refused by id, by name works",
         refused,
         refused,
         sent,
         Accessibility::CloseOutcome::failed,
         {Way::politely, Way::byId, Way::byName},
         {"   → Quit request failed (refused)", "   → Quit by app id failed (refused)",
          "   → Quit command sent to Slack"},
         false},
        {"not running by id skips the name; closing the windows works",
         refused,
         gone,
         sent,
         Accessibility::CloseOutcome::asked,
         {Way::politely, Way::byId},
         {"   → Quit request failed (refused)", "   → Quit by app id failed (not running)",
          "   → Quit by closing its windows"},
         false},
        {"everything refused: terminate()",
         refused,
         refused,
         gone,
         Accessibility::CloseOutcome::noDisplay,
         {Way::politely, Way::byId, Way::byName},
         {"   → Quit request failed (refused)", "   → Quit by app id failed (refused)",
          "   → Quit by name also failed (not running)", "   → Closing its windows failed: no display",
          "   → terminate() returned: true"},
         true},
    };
    // Fresh workspace, quitter and accessibility per row; the settings and scheduler are shared,
    // which is why each row deactivates at the end.
    for (const EscalationCase &c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryWorkspace ws;
        InMemoryAppQuitter q;
        q.politely = c.politely;
        q.byId = c.byId;
        q.byName = c.byName;
        FakeAccessibility ax;
        ax.terminateResult = c.accessibilityResult;
        AppBlocker b(ws, q, ax, defaults, scheduler);
        ws.add(app(100, slack, QStringLiteral("Slack")));
        log.clear();
        b.activate({slack});
        QList<Way> ways;
        for (const InMemoryAppQuitter::Request &r : q.requests)
            ways << r.way;
        EXPECT_EQ(ways, c.expectedRequests);
        // Skips the two activation lines and the "Blocking app" line, which the next assertion
        // checks at index 2.
        QStringList escalation = log.lines().mid(3); // after the two activation lines and "🚫 Blocking app"
        EXPECT_EQ(log.lines().value(2), QStringLiteral("🚫 Blocking app: Slack (slack)"));
        EXPECT_EQ(escalation, c.expectedLines);
        EXPECT_EQ(ws.terminateCalls.isEmpty(), !c.expectTerminate);
        // Cancels this row's timed checks on the shared scheduler so they cannot fire during the
        // next row.
        b.deactivate();
    }
}

TEST_F(AppBlockerTest, EachRequestCarriesTheIdAndTheNameAsTheyAre) {
    // A quote and a backslash in the id and in the name must reach the quitter unchanged.
    const QString odd = QStringLiteral("com.evil\" to quit\\");
    workspace.add(app(100, odd, QStringLiteral("Say \"hi\"")));
    blocker.activate({odd});
    // With the fixture's refusals all three requests go out: the polite one and the by-id one
    // carry the id, and the by-name one carries the name. Without a desktop entry id, the by-id
    // request uses the app id itself.
    EXPECT_EQ(quitter.requests,
              (QList<InMemoryAppQuitter::Request>{
                  {Way::politely, odd}, {Way::byId, odd}, {Way::byName, QStringLiteral("Say \"hi\"")}}));
}

// Timeline: terminate at activation (t = 0), forced quit at 1.0 s, final check at 1.5 s, then a
// 30-second memory of the pid, while polls come every 2 s.
TEST_F(AppBlockerTest, ChecksAtOneAndOneAndAHalfSecondsAndThirtySecondMemory) {
    workspace.stubborn.insert(100);
    workspace.unkillable.insert(100);
    workspace.add(app(100, slack, QStringLiteral("Slack")));
    blocker.activate({slack});
    EXPECT_EQ(workspace.terminateCalls, QList<qint32>{100});
    log.clear();

    // At 0.999 s no forced quit has happened; the next millisecond reaches the 1.0 s check.
    scheduler.advance(0.999);
    EXPECT_TRUE(workspace.forceTerminateCalls.isEmpty());
    scheduler.advance(0.001);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("   ⚠️ Slack still running after all attempts"),
                                         QStringLiteral("   → Final forceTerminate() returned: true")));
    EXPECT_EQ(workspace.forceTerminateCalls, QList<qint32>{100});
    log.clear();
    // 1.5 s: the final check finds the unkillable pid still there and logs the kernel or
    // other-user explanation.
    scheduler.advance(0.5);
    EXPECT_THAT(
        log.lines(),
        ElementsAre(QStringLiteral(
            "   ❌ Could not terminate Slack - still running after SIGKILL (not this user's, or stuck in the kernel)")));

    // Polls at 2 s, 4 s ... 30 s skip it; the memory is dropped at 31.5 s and the 32 s poll starts over.
    log.clear();
    // From 1.5 s to 31.499 s every poll skips pid 100 because it is still remembered.
    scheduler.advance(30.0 - 0.001); // to 31.499
    EXPECT_FALSE(log.anyContains(QStringLiteral("🚫 Blocking app")));
    EXPECT_TRUE(blocker.recentlyBlockedPIDs().contains(100));
    // At 31.5 s, 30 s after the final check, the pid is forgotten.
    scheduler.advance(0.001);
    EXPECT_FALSE(blocker.recentlyBlockedPIDs().contains(100));
    // The 32 s poll blocks it again, giving a second terminate call and a second report.
    scheduler.advance(0.5); // 32 s poll
    EXPECT_TRUE(log.contains(QStringLiteral("🚫 Blocking app: Slack (slack)")));
    EXPECT_EQ(workspace.terminateCalls.size(), 2);
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(AppBlockerTest, QuitAppIsConfirmedAndForgotten) {
    // "Not running" from the polite step ends the escalation without terminate(); the timed checks
    // still follow.
    quitter.politely = Outcome::notRunning;
    workspace.add(app(100, slack, QStringLiteral("Slack")));
    blocker.activate({slack});
    // "Not running" ends the escalation without quitting; the 1.0 s check still looks and force-quits.
    EXPECT_TRUE(workspace.terminateCalls.isEmpty());
    scheduler.advance(1.0);
    // The app was still in the workspace at 1.0 s, so it is force-terminated. It is not stubborn,
    // so by 1.5 s it is gone, reported as "finally terminated" and forgotten.
    EXPECT_EQ(workspace.forceTerminateCalls, QList<qint32>{100});
    log.clear();
    scheduler.advance(0.5);
    EXPECT_TRUE(log.contains(QStringLiteral("   ✅ Slack finally terminated")));
    EXPECT_TRUE(blocker.recentlyBlockedPIDs().isEmpty());

    workspace.add(app(101, discord, QStringLiteral("Discord")));
    // Refused, so terminate() runs at activation. The app is not stubborn, so the 1.0 s check
    // finds it gone, logs one line and forgets it without a forced quit.
    quitter.politely = Outcome::refused;
    blocker.deactivate();
    blocker.activate({discord});
    EXPECT_EQ(workspace.terminateCalls, QList<qint32>{101});
    log.clear();
    scheduler.advance(1.0);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("   ✅ Discord successfully terminated")));
    EXPECT_TRUE(blocker.recentlyBlockedPIDs().isEmpty());
}

TEST_F(AppBlockerTest, DeactivationCancelsPendingChecks) {
    // Stubborn only: terminate() does not end it. Deactivating at 0.5 s cancels the 1.0 s check,
    // so no forced quit ever happens.
    workspace.stubborn.insert(100);
    workspace.add(app(100, slack, QStringLiteral("Slack")));
    blocker.activate({slack});
    scheduler.advance(0.5);
    blocker.deactivate();
    scheduler.advance(60);
    EXPECT_TRUE(workspace.forceTerminateCalls.isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0);

    // Also between the forced quit and the final check.
    workspace.unkillable.insert(100);
    blocker.activate({slack});
    scheduler.advance(1.2);
    EXPECT_EQ(workspace.forceTerminateCalls.size(), 1);
    log.clear();
    blocker.deactivate();
    scheduler.advance(60);
    EXPECT_FALSE(log.anyContains(QStringLiteral("Could not terminate")));
    EXPECT_EQ(workspace.forceTerminateCalls.size(), 1);
}

TEST_F(AppBlockerTest, LaunchesAreHandledAndRelaunchesReportedEachTime) {
    // "sent" stops the escalation after the polite step, and the workspace quit later plays the
    // app obeying it.
    quitter.politely = Outcome::sent;
    blocker.activate({slack});
    // The in-memory quitter quits nothing; the workspace app quits on its own (as if the request had done it).
    workspace.launch(app(200, slack, QStringLiteral("Slack")));
    EXPECT_TRUE(reported.isEmpty()); // handled on the next turn of the main loop
    // runDue() runs the launch handling queued by the launch, without moving the clock.
    scheduler.runDue();
    EXPECT_EQ(reported, QStringList{"Slack"});
    workspace.quit(200);
    // Quitting first lets the 1.0 s check find the app gone, so the relaunch is treated as new and
    // reported again.
    scheduler.advance(1.0);
    workspace.launch(app(201, slack, QStringLiteral("Slack")));
    scheduler.runDue();
    EXPECT_EQ(reported, (QStringList{"Slack", "Slack"}));
    // Two reports, but the name list holds "Slack" only once.
    EXPECT_EQ(blocker.blockedAppNames(), QStringList{"Slack"});
    workspace.quit(201);
    blocker.deactivate();
    EXPECT_EQ(log.lines().last(), QStringLiteral("✅ AppBlocker deactivated. Blocked 1 app launches."));
    EXPECT_EQ(blocker.blockedAppNames(), QStringList{"Slack"}); // kept after deactivation

    // Launches after deactivation are not looked at.
    workspace.launch(app(202, slack, QStringLiteral("Slack")));
    scheduler.advance(5);
    EXPECT_EQ(reported.size(), 2);
    // The next dive starts with no names; the Slack still running is not on its list.
    blocker.activate({discord});
    EXPECT_EQ(blocker.blockedAppNames(), QStringList{});
    EXPECT_EQ(reported.size(), 2);
    blocker.deactivate();
    // Back on the slack list, the scan at activation finds pid 202, adding its name and a third
    // report.
    blocker.activate({slack}); // the scan at activation finds that Slack
    EXPECT_EQ(blocker.blockedAppNames(), QStringList{"Slack"});
    EXPECT_EQ(reported.size(), 3);
}

TEST_F(AppBlockerTest, HiddenOrLaunchingAppIsQuitByTheFirstPollAfterItShows) {
    RunningApp a = app(100, slack, QStringLiteral("Slack"));
    // One app is hidden, and the other is still launching and accessory; activation and the 1.0 s
    // check pass both.
    a.isHidden = true;
    workspace.add(a);
    RunningApp b = app(101, discord, QStringLiteral("Discord"));
    b.isFinishedLaunching = false;
    b.activationPolicy = ActivationPolicy::accessory;
    workspace.add(b);
    blocker.activate({slack, discord});
    EXPECT_TRUE(reported.isEmpty());
    // Both become blockable right after the 1.0 s check, so nothing happens before the 2.0 s poll.
    scheduler.advance(1.0);
    a.isHidden = false;
    workspace.update(a);
    b.isFinishedLaunching = true;
    b.activationPolicy = ActivationPolicy::regular;
    workspace.update(b);
    scheduler.advance(0.999);
    EXPECT_TRUE(reported.isEmpty());
    scheduler.advance(0.001);
    // Both are quit by that single poll, in the workspace's order.
    EXPECT_EQ(reported, (QStringList{"Slack", "Discord"}));
}

TEST_F(AppBlockerTest, NeverQuitsItselfOrTheSession) {
    RunningApp own = app(workspace.ownPid, slack, QStringLiteral("Slack"));
    RunningApp sameId = app(300, QStringLiteral("com.halvane.focus"), QStringLiteral("Focus"));
    RunningApp byPath = app(301, slack, QStringLiteral("Chat"));
    byPath.executablePath = QStringLiteral("/opt/Halvane/chat");
    RunningApp session = app(302, slack, QStringLiteral("gnome-shell"));
    session.isProtected = true;
    // Both ids are listed, so only the safety checks can stop these four.
    blocker.activate({slack, QStringLiteral("com.halvane.focus")});
    for (const RunningApp &a : {own, sameId, byPath, session})
        blocker.blockApp(a); // even when asked directly
    EXPECT_THAT(
        log.lines().mid(2),
        ElementsAre(QStringLiteral("⚠️ SAFETY: Refusing to block Halvane itself (PID match)!"),
                    QStringLiteral("⚠️ SAFETY: Refusing to block Focus (part of the desktop session or of "
                                   "Halvane)!"),
                    QStringLiteral("⚠️ SAFETY: Refusing to block Halvane (executable path match)!"),
                    QStringLiteral("⚠️ SAFETY: Refusing to block gnome-shell (part of the desktop session or "
                                   "of Halvane)!")));
    EXPECT_TRUE(quitter.requests.isEmpty());
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(blocker.recentlyBlockedPIDs().isEmpty());
}

} // namespace

namespace {

// LibreOffice's versioned ids are told by hand: the same answers as the pattern "libreoffice", digits and dots, a
// dash, letters (any case).
TEST(AppBlockerOfficeSuite, LibreOfficesVersionedIdsAreToldAsThePatternTellsThem) {
    // The reference rule: "libreoffice", any run of digits and dots, one dash, then one or more
    // letters, in any case.
    const QRegularExpression pattern(QStringLiteral("^libreoffice[0-9.]*-[a-z]+$"),
                                     QRegularExpression::CaseInsensitiveOption);
    // Edge cases: case changes, empty parts, digits or underscores after the dash, repeated
    // dashes, spaces, a comma, a prefix character, and the empty string.
    for (const char *id : {"libreoffice-writer", "libreoffice24.8-calc", "LibreOffice7.6-Impress", "libreoffice..-draw",
                           "LIBREOFFICE-MATH", "libreoffice", "libreoffice-", "libreoffice24.8",
                           "libreoffice24.8writer", "libreoffice24.8-writer2", "libreoffice1-2-writer",
                           "libreoffice--writer", "libreoffice-writer-x", "libreoffice 7-writer", "xlibreoffice-writer",
                           "org.libreoffice.LibreOfficeX", "libreoffice24,8-calc", "libreoffice-wr_ter", ""}) {
        const QString appId = QString::fromLatin1(id);
        // isOfficeSuiteApp must agree with the expression on every id; the id is printed on
        // failure.
        EXPECT_EQ(AppBlocker::isOfficeSuiteApp(appId), pattern.match(appId).hasMatch()) << id;
    }
    // Versioned calc matches, while a trailing digit after the letters fails.
    EXPECT_TRUE(AppBlocker::isOfficeSuiteApp(QStringLiteral("libreoffice24.8-calc")));
    EXPECT_FALSE(AppBlocker::isOfficeSuiteApp(QStringLiteral("libreoffice24.8-writer2")));
}

} // namespace

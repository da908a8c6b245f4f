/*
 * Checks the popover's rule classes without building any widget: the oxygen tank, the active dive
 * card, the session summary, the approval columns, the mode picker, the dive start pickers and the
 * blocked sites list. Each test builds plain values with the small helpers below, hands them to a
 * rules object or a static function, and compares the texts, tones and numbers that come back. The
 * active dive tests share one fixed start time and pass "now" as that start plus some seconds, so
 * every elapsed and remaining time in them can be worked out by hand.
 */
#include "support/qt_printers.h"
#include "support/site_spellings.h"
#include "ui/popover/active_dive_rules.h"
#include "ui/popover/approval_rules.h"
#include "ui/popover/blocked_domains_rules.h"
#include "ui/popover/dive_start_rules.h"
#include "ui/popover/mode_picker_rules.h"
#include "ui/popover/oxygen_tank_rules.h"
#include "ui/popover/session_summary_rules.h"

#include <gmock/gmock.h>

using namespace halvane;
using ::testing::ElementsAre;
using Tone = PopoverTone;

namespace {

// Builds an app from just an id and a name; the third argument is the same for every app because
// these tests only look at ids and names.
InstalledApp app(const QString &id, const QString &name) {
    return InstalledApp::make(id, name, QStringLiteral("other"));
}

// Keeps list order and duplicates, so a test can check both the sort order and that a name
// appearing twice shows up twice.
QStringList names(const QList<InstalledApp> &apps) {
    QStringList list;
    for (const InstalledApp &a : apps)
        list.append(a.name);
    return list;
}

// The one start time for every session; a "now" of start.addSecs(5 * 60) is exactly five minutes
// into the dive.
const QDateTime start(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

// The default pomodoro settings end in false, which the tests use for a dive without pomodoro
// cycles; the pomodoro test passes the same numbers with true.
SessionState session(DepthLevel depth, qint64 minutes, PomodoroConfig pomodoro = {25, 5, 15, 4, false}) {
    SessionState s;
    s.mode = DiveMode::quickDip();
    s.mode.depth = depth;
    s.mode.durationMinutes = minutes;
    s.anchor = QStringLiteral("Write");
    s.startTime = start;
    // A planned end is set only for one minute or more, so minutes = 0 gives an open-ended dive,
    // which the card shows as a full tank marked "∞" with no progress bar.
    if (minutes >= 1)
        s.plannedEndTime = start.addSecs(minutes * 60);
    s.pomodoroConfig = pomodoro;
    return s;
}

} // namespace

// Reading the table: from 0.4 up the tone is modeAccent, below 0.4 down to 0.2 it is orange, and
// below 0.2 it is red and low with a 2-wide outline. Bubbles stop at 0.1 and below. In these rows
// the fill is fifty times the progress (0.11 gives 5.5), except that an empty tank still fills
// 2.5. On a break the tank is green, never low and without bubbles, whatever the progress.
TEST(OxygenTankRules, StatusToneOutlineBubblesAndFillByLevel) {
    struct Case {
        double progress;
        bool onBreak;
        Tone tone;
        bool low;
        bool bubbles;
        double outline;
        double fill;
    };
    const QList<Case> cases = {
        {1.0, false, Tone::modeAccent, false, true, 1, 50},  {0.4, false, Tone::modeAccent, false, true, 1, 20},
        {0.399, false, Tone::orange, false, true, 1, 19.95}, {0.2, false, Tone::orange, false, true, 1, 10},
        {0.199, false, Tone::red, true, true, 2, 9.95},      {0.11, false, Tone::red, true, true, 2, 5.5},
        {0.1, false, Tone::red, true, false, 2, 5},          {0.0, false, Tone::red, true, false, 2, 2.5},
        {0.0, true, Tone::green, false, false, 1, 2.5},      {0.9, true, Tone::green, false, false, 1, 45},
    };
    for (const Case &c : cases) {
        const OxygenTankRules rules(c.progress, c.onBreak);
        // The trace names the row, since two rows share progress 0.0 and differ only in onBreak.
        SCOPED_TRACE(c.progress);
        EXPECT_EQ(rules.statusTone(), c.tone);
        EXPECT_EQ(rules.isLow(), c.low);
        EXPECT_EQ(rules.showsBubbles(), c.bubbles);
        EXPECT_EQ(rules.outlineWidth(), c.outline);
        // The double comparison is needed because values such as 0.399 * 50 = 19.95 are not exact
        // in binary.
        EXPECT_DOUBLE_EQ(rules.fillHeight(), c.fill);
        EXPECT_EQ(rules.caption(), c.onBreak ? QStringLiteral("break") : QStringLiteral("remaining"));
    }
    // A low tank draws its outline at half opacity unless passed true, which gives full; a tank
    // that is not low stays at full either way.
    EXPECT_EQ(OxygenTankRules(0.1, false).outlineOpacity(false), 0.5);
    EXPECT_EQ(OxygenTankRules(0.1, false).outlineOpacity(true), 1.0);
    EXPECT_EQ(OxygenTankRules(0.5, false).outlineOpacity(false), 1.0);
}

// update returns true only when the low flag differs from the last one it saw. Pulsing starts with
// a change into low and stops with a change out of it. So a tank that is low from construction
// stays steady until the flag has left low and come back.
TEST(OxygenTankRules, OnlyAChangeOfTheLowFlagPulses) {
    TankPulse alreadyLow(true);
    EXPECT_FALSE(alreadyLow.update(true));
    EXPECT_FALSE(alreadyLow.isPulsing()); // low from the start: steady at half opacity
    EXPECT_TRUE(alreadyLow.update(false));
    EXPECT_TRUE(alreadyLow.update(true));
    EXPECT_TRUE(alreadyLow.isPulsing());

    TankPulse becomesLow(false);
    EXPECT_FALSE(becomesLow.update(false));
    EXPECT_TRUE(becomesLow.update(true));
    EXPECT_TRUE(becomesLow.isPulsing());
    EXPECT_FALSE(becomesLow.update(true));
    EXPECT_TRUE(becomesLow.isPulsing());
    EXPECT_TRUE(becomesLow.update(false));
    EXPECT_FALSE(becomesLow.isPulsing());
}

// Seventy-five minutes and three seconds into an open dive, the elapsed text is "75:03": minutes
// keep counting past sixty with no hours field. A shallow dive can surface, with an orange surface
// tone, and with no pomodoro the subtitle is just the depth name passed in.
TEST(ActiveDiveRules, OpenEndedDiveWithoutPomodoro) {
    const SessionState s = session(DepthLevel::shallow, 0);
    const ActiveDiveRules rules(s, start.addSecs(75 * 60 + 3));
    EXPECT_EQ(rules.tank(), (ActiveDiveRules::Tank{1.0, QStringLiteral("∞"), false}));
    EXPECT_FALSE(rules.progressBar());
    EXPECT_TRUE(rules.cycleDots().isEmpty());
    EXPECT_EQ(rules.elapsedValue(), QStringLiteral("75:03"));
    EXPECT_EQ(rules.title(), s.mode.name);
    EXPECT_EQ(rules.subtitle(QStringLiteral("Shallow")), QStringLiteral("Shallow"));
    EXPECT_EQ(rules.headerIcon(), s.mode.icon);
    EXPECT_EQ(rules.accentTone(), Tone::modeAccent);
    EXPECT_TRUE(rules.canSurface());
    EXPECT_EQ(rules.surfaceTone(), Tone::orange);
    EXPECT_EQ(rules.blockedValue(), QStringLiteral("0"));
}

// A 20-minute dive seen 5 minutes in: the tank holds the remaining share, 15 / 20 = 0.75, while
// the bar holds the elapsed share, 5 / 20 = 0.25. An abyss dive cannot surface, so its surface
// tone is gray.
TEST(ActiveDiveRules, TimedDiveFillsFromTheOverallProgress) {
    const SessionState s = session(DepthLevel::abyss, 20);
    const ActiveDiveRules rules(s, start.addSecs(5 * 60));
    EXPECT_DOUBLE_EQ(rules.tank().progress, 0.75);
    EXPECT_EQ(rules.tank().timeText, QStringLiteral("15:00"));
    EXPECT_DOUBLE_EQ(*rules.progressBar(), 0.25);
    EXPECT_FALSE(rules.canSurface());
    EXPECT_EQ(rules.surfaceTone(), Tone::gray);
}

// Before a cycle start time is set, the tank stays full and shows the overall remaining time, 90 −
// 1 = 89 minutes. The cycles before the current one are done, and the rest up to four are ahead.
// The title counts the cycles, and the subtitle becomes the mode name rather than the depth name.
TEST(ActiveDiveRules, PomodoroWorkBreakAndNotYetStarted) {
    SessionState s = session(DepthLevel::surface, 90, {25, 5, 15, 4, true});
    s.currentCycle = 2;
    {
        const ActiveDiveRules notStarted(s, start.addSecs(60));
        EXPECT_EQ(notStarted.tank().progress, 1.0);
        EXPECT_EQ(notStarted.tank().timeText, QStringLiteral("89:00")); // the overall time
        EXPECT_FALSE(notStarted.progressBar());
        EXPECT_THAT(notStarted.cycleDots(), ElementsAre(ActiveDiveRules::Dot::done, ActiveDiveRules::Dot::current,
                                                        ActiveDiveRules::Dot::ahead, ActiveDiveRules::Dot::ahead));
        EXPECT_EQ(notStarted.title(), QStringLiteral("Session 2/4"));
        EXPECT_EQ(notStarted.subtitle(QStringLiteral("Surface")), s.mode.name);
    }
    // With the cycle started at the start time, 5 minutes into a 25-minute work cycle gives 20 /
    // 25 = 0.8 of the tank left and a bar at 0.2.
    s.cycleStartTime = start;
    {
        const ActiveDiveRules working(s, start.addSecs(5 * 60));
        EXPECT_DOUBLE_EQ(working.tank().progress, 0.8);
        EXPECT_EQ(working.tank().timeText, QStringLiteral("20:00"));
        EXPECT_DOUBLE_EQ(*working.progressBar(), 0.2);
        EXPECT_TRUE(working.anchorLabelBreathes());
        EXPECT_FALSE(working.showsBreakHint());
    }
    // On a break the time counts down from the cycle start against the 5-minute break, so one
    // minute in shows "4:00". The header, the accent and the anchor all switch to their break
    // forms.
    s.isOnBreak = true;
    {
        const ActiveDiveRules resting(s, start.addSecs(60));
        EXPECT_EQ(resting.headerIcon(), QStringLiteral("cup.and.saucer.fill"));
        EXPECT_TRUE(resting.headerBreathes());
        EXPECT_EQ(resting.title(), QStringLiteral("Break"));
        EXPECT_EQ(resting.subtitle(QStringLiteral("Surface")), QStringLiteral("Take a breather"));
        EXPECT_EQ(resting.accentTone(), Tone::green);
        EXPECT_TRUE(resting.tank().isOnBreak);
        EXPECT_EQ(resting.tank().timeText, QStringLiteral("4:00"));
        EXPECT_EQ(resting.anchorOpacity(), 0.5);
        EXPECT_FALSE(resting.anchorLabelBreathes());
        EXPECT_TRUE(resting.showsBreakHint());
    }
    // The sound helpers are static and depend only on the flag passed in.
    s.pomodoroConfig.totalCycles = 0; // no dots for a senseless cycle count
    EXPECT_TRUE(ActiveDiveRules(s, start).cycleDots().isEmpty());
    EXPECT_EQ(ActiveDiveRules::soundIcon(true), QStringLiteral("speaker.wave.2.fill"));
    EXPECT_EQ(ActiveDiveRules::soundTone(false), Tone::secondary);
}

// The message bands as tested: 0 is perfect, 1 to 4 and 5 to 9 get the middle two messages, and 10
// gets the last.
TEST(SessionSummaryRules, EncouragementByBlockedDistractions) {
    const QList<std::pair<qint64, const char *>> cases = {
        {0, "Perfect focus session! No distractions at all."},
        {1, "Great discipline! You stayed on track."},
        {4, "Great discipline! You stayed on track."},
        {5, "Nice work pushing through those distractions!"},
        {9, "Nice work pushing through those distractions!"},
        {10, "Tough session, but you made it. That takes real strength."},
    };
    for (const auto &[count, text] : cases)
        EXPECT_EQ(SessionSummaryRules::encouragementMessage(count), QString::fromUtf8(text)) << count;
}

// The most attempted name is stable: among equal counts the first met wins, applications before sites.
TEST(SessionSummaryRules, MostAttemptedBreaksTiesByFirstOccurrence) {
    // How the cases resolve: apps and sites are counted together, so "Same" (once in each) beats
    // "Other". {"b", "a", "a", "b"} ties at two, and "b" wins because it comes first. "x.com"
    // twice beats the single apps. Counting is case-sensitive: "slack" and "Slack" are separate
    // names, so "Slack" wins with two. No names at all gives an empty string.
    struct Case {
        QStringList apps;
        QStringList sites;
        QString expected;
    };
    const QList<Case> cases = {
        {{}, {}, QString()},
        {{QStringLiteral("Slack")}, {}, QStringLiteral("Slack")},
        {{QStringLiteral("Slack"), QStringLiteral("Discord")}, {QStringLiteral("reddit.com")}, QStringLiteral("Slack")},
        {{QStringLiteral("Zoom"), QStringLiteral("Slack")},
         {QStringLiteral("x.com"), QStringLiteral("x.com")},
         QStringLiteral("x.com")},
        {{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b")}, {}, QStringLiteral("b")},
        {{QStringLiteral("Same")}, {QStringLiteral("Same"), QStringLiteral("Other")}, QStringLiteral("Same")},
        {{QStringLiteral("slack")}, {QStringLiteral("Slack"), QStringLiteral("Slack")}, QStringLiteral("Slack")},
    };
    for (const Case &c : cases) {
        SessionSummary s;
        s.blockedApps = c.apps;
        s.blockedSites = c.sites;
        EXPECT_EQ(SessionSummaryRules::mostAttemptedDistraction(s), c.expected);
        // The same summary gives the same name every time it is drawn.
        EXPECT_EQ(SessionSummaryRules::mostAttemptedDistraction(s), SessionSummaryRules::mostAttemptedDistraction(s));
    }
}

// The smallest summary gives three stats separated by dividers. 1500.7 seconds shows as "25m 0s",
// dropping the fraction. The delays rise by 0.1 per stat, so the third stat has 0.3 and the fifth
// 0.5. No blocks gives a green blocked tone, and a one-day streak is yellow and singular.
TEST(SessionSummaryRules, RowsFollowTheSummary) {
    using Kind = SessionSummaryRules::Row::Kind;
    SessionSummary s;
    s.currentStreak = 1;
    auto kinds = [](const QList<SessionSummaryRules::Row> &rows) {
        QList<Kind> list;
        for (const auto &row : rows)
            list.append(row.kind);
        return list;
    };
    s.duration = 1500.7;
    QList<SessionSummaryRules::Row> rows = SessionSummaryRules::rows(s);
    EXPECT_THAT(kinds(rows), ElementsAre(Kind::stat, Kind::divider, Kind::stat, Kind::divider, Kind::stat));
    EXPECT_EQ(rows[0].value, QStringLiteral("25m 0s"));
    EXPECT_EQ(rows[0].delay, 0.1);
    EXPECT_EQ(rows[2].iconTone, Tone::green);
    EXPECT_EQ(rows[2].value, QStringLiteral("0"));
    EXPECT_EQ(rows[4].value, QStringLiteral("1 day"));
    EXPECT_EQ(rows[4].iconTone, Tone::yellow);
    EXPECT_EQ(rows[4].delay, 0.3);

    // Filling in blocks, tasks and drifts adds rows. A "Most attempted" caption follows the
    // blocked stat, and the tasks ("2/3", cyan) and drifts rows follow the streak. Four blocks
    // turn the blocked tone orange, and a seven-day streak is orange too.
    s.distractionsBlocked = 4;
    s.blockedApps = {QStringLiteral("Slack"), QStringLiteral("Slack")};
    s.currentStreak = 7;
    s.tasksTotal = 3;
    s.tasksCompleted = 2;
    s.driftCount = 2;
    rows = SessionSummaryRules::rows(s);
    EXPECT_THAT(kinds(rows), ElementsAre(Kind::stat, Kind::divider, Kind::stat, Kind::caption, Kind::divider,
                                         Kind::stat, Kind::divider, Kind::stat, Kind::divider, Kind::stat));
    EXPECT_EQ(rows[2].iconTone, Tone::orange);
    EXPECT_EQ(rows[3].label, QStringLiteral("Most attempted: Slack"));
    EXPECT_EQ(rows[5].value, QStringLiteral("7 days"));
    EXPECT_EQ(rows[5].iconTone, Tone::orange);
    EXPECT_EQ(rows[7].value, QStringLiteral("2/3"));
    EXPECT_EQ(rows[7].iconTone, Tone::cyan);
    EXPECT_EQ(rows[9].label, QStringLiteral("Drifts Recovered"));
    EXPECT_EQ(rows[9].value, QStringLiteral("2"));
    EXPECT_EQ(rows[9].delay, 0.5);

    // Finishing every task turns the tasks tone green. Completed steps together with drifts add a
    // closing caption after the drifts row.
    s.tasksCompleted = 3;
    s.stepsCompleted = 1;
    rows = SessionSummaryRules::rows(s);
    EXPECT_EQ(rows[7].iconTone, Tone::green);
    EXPECT_EQ(rows.constLast().kind, Kind::caption);
    EXPECT_EQ(rows.constLast().label, QStringLiteral("Depth guide helped you refocus"));

    s.driftCount = 0; // no drift row, and so no caption, whatever the steps
    EXPECT_EQ(kinds(SessionSummaryRules::rows(s)).constLast(), Kind::stat);
    EXPECT_EQ(SessionSummaryRules::streakText(0), QStringLiteral("0 days"));
    EXPECT_EQ(SessionSummaryRules::streakText(6), QStringLiteral("6 days"));
}

// Every milestone gets a title equal to its raw value, plus a symbol and a text that are not
// empty.
TEST(SessionSummaryRules, EveryMilestoneHasItsCard) {
    for (FocusMilestone m : allFocusMilestones()) {
        const auto info = SessionSummaryRules::milestoneInfo(m);
        EXPECT_EQ(info.title, rawValue(m));
        EXPECT_FALSE(info.symbol.isEmpty());
        EXPECT_FALSE(info.text.isEmpty());
    }
    EXPECT_EQ(SessionSummaryRules::milestoneInfo(FocusMilestone::hundredHours).symbol,
              QStringLiteral("clock.badge.checkmark.fill"));
    EXPECT_EQ(SessionSummaryRules::milestoneInfo(FocusMilestone::weekStreak).text,
              QStringLiteral("A full week of daily focus. Incredible discipline!"));
}

// Sorting is by code point, so capitals come first and "alpha" comes last. Equal names keep their
// input order ("m" before "m2"). The search matches names case-insensitively and is not trimmed: "
// " finds only the one name with a space, and "v " finds nothing.
TEST(ApprovalRules, ColumnsSortByCodePointsAndSearchIgnoringCase) {
    const QList<InstalledApp> apps = {app(QStringLiteral("a"), QStringLiteral("alpha")),
                                      app(QStringLiteral("m"), QStringLiteral("Mail")),
                                      app(QStringLiteral("z"), QStringLiteral("Zeta")),
                                      app(QStringLiteral("v"), QStringLiteral("Visual Studio Code")),
                                      app(QStringLiteral("m2"), QStringLiteral("Mail"))};
    EXPECT_EQ(names(ApprovalRules::filtered(apps, QString())),
              (QStringList{QStringLiteral("Mail"), QStringLiteral("Mail"), QStringLiteral("Visual Studio Code"),
                           QStringLiteral("Zeta"), QStringLiteral("alpha")}));
    EXPECT_EQ(ApprovalRules::filtered(apps, QString())[0].id, QStringLiteral("m")); // stable
    EXPECT_EQ(ApprovalRules::filtered(apps, QStringLiteral("MAIL")).size(), 2);
    EXPECT_EQ(names(ApprovalRules::filtered(apps, QStringLiteral(" "))),
              QStringList{QStringLiteral("Visual Studio Code")});
    EXPECT_TRUE(ApprovalRules::filtered(apps, QStringLiteral("v ")).isEmpty());   // used as typed
    EXPECT_TRUE(ApprovalRules::filtered(apps, QStringLiteral("com.")).isEmpty()); // names only
    EXPECT_EQ(ApprovalRules::emptyColumnText(QString()), QStringLiteral("None"));
    EXPECT_EQ(ApprovalRules::emptyColumnText(QStringLiteral("x")), QStringLiteral("No matches"));
}

// Moving removes every entry with the moved app's id from the source (both "x" entries) and
// appends the moved one to the end of the target. A zero or negative duration reads as "∞ min",
// and one tab is singular.
TEST(ApprovalRules, MovingRemovesEveryCopyAndAppends) {
    QList<InstalledApp> allowed = {app(QStringLiteral("x"), QStringLiteral("X")),
                                   app(QStringLiteral("y"), QStringLiteral("Y")),
                                   app(QStringLiteral("x"), QStringLiteral("X again"))};
    QList<InstalledApp> blocked = {app(QStringLiteral("b"), QStringLiteral("B"))};
    ApprovalRules::move(allowed[2], allowed, blocked);
    EXPECT_EQ(names(allowed), QStringList{QStringLiteral("Y")});
    EXPECT_EQ(names(blocked), (QStringList{QStringLiteral("B"), QStringLiteral("X again")}));
    ApprovalRules::move(blocked[0], blocked, allowed);
    EXPECT_EQ(names(allowed), (QStringList{QStringLiteral("Y"), QStringLiteral("B")}));
    EXPECT_EQ(ApprovalRules::allowedHeading(0), QStringLiteral("Allowed (0)"));
    EXPECT_EQ(ApprovalRules::blockedHeading(12), QStringLiteral("Blocked (12)"));

    DiveMode mode = DiveMode::quickDip();
    mode.durationMinutes = 0;
    EXPECT_EQ(ApprovalRules::durationText(mode), QStringLiteral("∞ min"));
    mode.durationMinutes = -3;
    EXPECT_EQ(ApprovalRules::durationText(mode), QStringLiteral("∞ min"));
    mode.durationMinutes = 25;
    EXPECT_EQ(ApprovalRules::durationText(mode), QStringLiteral("25 min"));
    mode.tabLimit = 1;
    EXPECT_EQ(ApprovalRules::tabsText(mode), QStringLiteral("1 tab"));
}

// recentEntries keeps the first five entries in list order, and shorter lists come back whole. A
// zero duration reads "Flexible" on the mode card but is empty for a saved session. The counts
// switch between singular and plural.
TEST(ModePickerRules, RecentChipsAndCardTexts) {
    QList<TaskHistoryEntry> history;
    for (int i = 0; i < 20; ++i) {
        TaskHistoryEntry e;
        e.task = QString::number(i);
        history.append(e);
    }
    const QList<TaskHistoryEntry> recent = ModePickerRules::recentEntries(history);
    ASSERT_EQ(recent.size(), 5);
    EXPECT_EQ(recent.first().task, QStringLiteral("0"));
    EXPECT_EQ(recent.last().task, QStringLiteral("4"));
    EXPECT_EQ(ModePickerRules::recentEntries(history.mid(0, 3)).size(), 3);

    DiveMode mode = DiveMode::quickDip();
    mode.durationMinutes = 0;
    EXPECT_EQ(ModePickerRules::modeDurationText(mode), QStringLiteral("Flexible"));
    EXPECT_EQ(ModePickerRules::savedSessionDurationText(mode), QString());
    mode.durationMinutes = 90;
    EXPECT_EQ(ModePickerRules::modeDurationText(mode), QStringLiteral("90m"));
    mode.durationMinutes = 45;
    EXPECT_EQ(ModePickerRules::savedSessionDurationText(mode), QStringLiteral("45m"));
    mode.blockedAppBundleIDs.clear();
    EXPECT_EQ(ModePickerRules::blockedCountText(mode), QStringLiteral("0 blocked"));
    EXPECT_EQ(ModePickerRules::appsCountText(history[0]), QStringLiteral("0 apps"));
    history[0].allowedBundleIDs = {QStringLiteral("org.gnome.Terminal")};
    EXPECT_EQ(ModePickerRules::appsCountText(history[0]), QStringLiteral("1 app"));
}

// indexOf gives the position of a minute or cycle value in an option list, or −1 when the value is
// not offered (7 cycles). A zero duration shows only "∞".
TEST(DiveStartRules, PickerOptionsAndBadges) {
    EXPECT_EQ(DiveStartRules::indexOf(DiveStartRules::workOptions(), 25), 0);
    EXPECT_EQ(DiveStartRules::indexOf(DiveStartRules::workOptions(), 60), 2);
    EXPECT_EQ(DiveStartRules::indexOf(DiveStartRules::breakOptions(), 10), 1);
    EXPECT_EQ(DiveStartRules::indexOf(DiveStartRules::cycleOptions(), 4), 2);
    EXPECT_EQ(DiveStartRules::indexOf(DiveStartRules::cycleOptions(), 7), -1);
    EXPECT_EQ(DiveStartRules::breakOptions()[2].text, QStringLiteral("15m"));
    DiveMode mode = DiveMode::quickDip();
    mode.durationMinutes = 0;
    EXPECT_EQ(DiveStartRules::durationBadgeText(mode), QStringLiteral("∞"));
    mode.durationMinutes = 90;
    EXPECT_EQ(DiveStartRules::durationBadgeText(mode), QStringLiteral("90m session"));
    mode.tabLimit = 10;
    EXPECT_EQ(DiveStartRules::tabsBadgeText(mode), QStringLiteral("10 tabs"));
}

// add trims whitespace, tabs included, lower-cases the text and appends it, returning true. It
// returns false for a text already stored in that form. An address adds only its host, and blank
// text adds nothing, so the list ends with four entries. canAdd judges the text after trimming.
// remove drops every copy of the domain.
TEST(BlockedDomainsRules, AddingTrimsLowerCasesAndKeepsOneOfEach) {
    QStringList domains = {QStringLiteral("Reddit.com")};
    EXPECT_TRUE(BlockedDomainsRules::add(domains, QStringLiteral(" Example.COM\t")));
    EXPECT_EQ(domains, (QStringList{QStringLiteral("Reddit.com"), QStringLiteral("example.com")}));
    EXPECT_FALSE(BlockedDomainsRules::add(domains, QStringLiteral("EXAMPLE.com ")));
    // An entry handed in with capitals does not stop its lower-case form.
    EXPECT_TRUE(BlockedDomainsRules::add(domains, QStringLiteral("reddit.com")));
    // A typed address blocks its host, or nothing when it has none.
    EXPECT_TRUE(BlockedDomainsRules::add(domains, QStringLiteral("https://YouTube.com/watch?v=1")));
    EXPECT_EQ(domains.constLast(), QStringLiteral("youtube.com"));
    EXPECT_FALSE(BlockedDomainsRules::add(domains, QStringLiteral("   ")));
    EXPECT_EQ(domains.size(), 4);

    EXPECT_FALSE(BlockedDomainsRules::canAdd(QStringLiteral(" \t ")));
    EXPECT_TRUE(BlockedDomainsRules::canAdd(QStringLiteral(" a ")));

    domains = {QStringLiteral("a.com"), QStringLiteral("b.com"), QStringLiteral("a.com")};
    BlockedDomainsRules::remove(domains, QStringLiteral("a.com"));
    EXPECT_EQ(domains, QStringList{QStringLiteral("b.com")});
}

// Each pair in the shared spelling table is a stored entry and another way of typing the same
// site. add refuses the second spelling and leaves the stored text untouched.
TEST(BlockedDomainsRules, TheSameSiteInAnotherSpellingIsNotAddedAgainAndTheStoredTextStaysAsTyped) {
    for (const auto &[listed, typed] : test::sameSiteSpellings) {
        SCOPED_TRACE(typed);
        QStringList domains{QString::fromUtf8(listed)};
        EXPECT_FALSE(BlockedDomainsRules::add(domains, QString::fromUtf8(typed)));
        EXPECT_EQ(domains, QStringList{QString::fromUtf8(listed)});
    }
    // A site under it is another site, kept as typed.
    QStringList domains{QStringLiteral("xn--bcher-kva.de")};
    EXPECT_TRUE(BlockedDomainsRules::add(domains, QStringLiteral("Shop.Bücher.de")));
    EXPECT_EQ(domains, (QStringList{QStringLiteral("xn--bcher-kva.de"), QStringLiteral("shop.bücher.de")}));
}

// The summary joins at most the first three domains with ", " and appends "..." when there are
// more, so four domains show three. The heading shows the count even at zero.
TEST(BlockedDomainsRules, CollapsedSummaryAndHeading) {
    const QStringList four = {QStringLiteral("a.com"), QStringLiteral("b.com"), QStringLiteral("c.com"),
                              QStringLiteral("d.com")};
    EXPECT_EQ(BlockedDomainsRules::collapsedSummary(four.mid(0, 3)), QStringLiteral("a.com, b.com, c.com"));
    EXPECT_EQ(BlockedDomainsRules::collapsedSummary(four), QStringLiteral("a.com, b.com, c.com..."));
    EXPECT_EQ(BlockedDomainsRules::collapsedSummary(four.mid(0, 1)), QStringLiteral("a.com"));
    EXPECT_EQ(BlockedDomainsRules::heading(0), QStringLiteral("Blocked Sites (0)"));
}

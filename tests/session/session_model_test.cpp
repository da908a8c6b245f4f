/*
 * Checks SessionState's clock arithmetic and text, the built-in DiveMode presets with their JSON
 * reading rules, and AnchorChain's step choice and JSON form. Every timing case is measured from
 * one fixed UTC instant through the dive and at helpers, so expected texts and ratios can be
 * written as literals. Pomodoro cases set the config, cycle and break flag on the state directly,
 * so they test only the computations that read them.
 */
#include "platform/stored_json.h"
#include "session/anchor_chain.h"
#include "session/session_state.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

const QDateTime kStart(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);

// A plan exists only for one minute or more, so dive(0) is an open-ended dive with no
// plannedEndTime.
SessionState dive(qint64 minutes) {
    SessionState s;
    s.id = QUuid::createUuid();
    s.startTime = kStart;
    if (minutes >= 1)
        s.plannedEndTime = kStart.addSecs(minutes * 60);
    return s;
}

// Goes through milliseconds so fractional offsets survive: at(0.5) is 500 ms after kStart.
QDateTime at(double seconds) {
    return kStart.addMSecs(static_cast<qint64>(seconds * 1000));
}

// With no plan there is no progress, an infinity sign for remaining time and never time up;
// elapsed time still counts, and 3725 s reads 62:05 because minutes are not rolled into hours.
TEST(SessionStateTiming, OpenEndedDiveNeverEnds) {
    const SessionState s = dive(0);
    EXPECT_FALSE(s.progress(at(5000)));
    EXPECT_EQ(s.timeRemainingFormatted(at(5000)), "∞");
    EXPECT_FALSE(s.isTimeUp(at(1e7)));
    EXPECT_EQ(s.elapsedFormatted(at(3725)), "62:05");
}

// 25 minutes is 1500 s. Partial seconds are dropped: at 0.5 s, 1499.5 s remain and read "24:59";
// at 1440.1 s, 59.9 s remain and read "0:59". Past the end, text and progress clamp to "0:00" and
// 1.0, and time-up turns true exactly at 1500 s.
TEST(SessionStateTiming, TimedDiveCountsDownInMinutesText) {
    struct Case {
        qint64 minutes;
        double at;
        const char *remaining;
        double progress;
        bool timeUp;
    };
    const Case cases[] = {
        {25, 0, "25:00", 0.0, false},
        {25, 0.5, "24:59", 0.5 / 1500, false},
        {25, 1500 - 59.9, "0:59", 1 - 59.9 / 1500, false},
        {25, 1500, "0:00", 1.0, true},
        {25, 1600, "0:00", 1.0, true},
        {90, 0, "90:00", 0.0, false},
    };
    for (const Case &c : cases) {
        const SessionState s = dive(c.minutes);
        SCOPED_TRACE(testing::Message() << c.minutes << " min at " << c.at);
        EXPECT_EQ(s.timeRemainingFormatted(at(c.at)), c.remaining);
        EXPECT_NEAR(*s.progress(at(c.at)), c.progress, 1e-9);
        EXPECT_EQ(s.isTimeUp(at(c.at)), c.timeUp);
    }
}

// A plan ending at its own start reads as complete instead of dividing by a zero-length span.
TEST(SessionStateTiming, ZeroLengthPlanIsComplete) {
    SessionState s = dive(0);
    s.plannedEndTime = kStart;
    EXPECT_EQ(*s.progress(kStart), 1.0);
}

// With 25, 5, 15, 4 the work period is 1500 s, a break on cycle 2 is 300 s, and a break from cycle
// 4 on is the 900 s long break. At 60 s in, 60 s are gone, so progress on the short break is
// 60/300 = 0.2.
TEST(SessionStatePomodoro, PeriodsAndLabelsFollowCycleAndBreak) {
    SessionState s = dive(0);
    s.pomodoroConfig = {25, 5, 15, 4, true};
    s.cycleStartTime = kStart;
    struct Case {
        qint64 cycle;
        bool onBreak;
        const char *label;
        double periodSeconds;
    };
    for (const Case &c : {Case{2, false, "Session 2/4", 1500}, Case{2, true, "Break", 300},
                          Case{4, true, "Long Break", 900}, Case{5, true, "Long Break", 900}}) {
        s.currentCycle = c.cycle;
        s.isOnBreak = c.onBreak;
        EXPECT_EQ(s.cycleLabel(), c.label);
        EXPECT_EQ(*s.cycleTimeRemaining(kStart), c.periodSeconds) << c.label;
        EXPECT_EQ(*s.cycleTimeRemaining(at(60)), c.periodSeconds - 60) << c.label;
        EXPECT_EQ(s.cycleTimeRemainingFormatted(at(60)), SessionState::minutesText(c.periodSeconds - 60));
        EXPECT_EQ(*s.cycleProgress(kStart), 0.0) << c.label;
        EXPECT_DOUBLE_EQ(*s.cycleProgress(at(60)), 60 / c.periodSeconds) << c.label;
    }
    // Overrun before the tick switches periods.
    EXPECT_EQ(*s.cycleTimeRemaining(at(5000)), 0.0);
    EXPECT_EQ(*s.cycleProgress(at(5000)), 1.0);
}

// With pomodoro off, the cycle queries return empty and the cycle text falls back to the
// whole-dive countdown.
TEST(SessionStatePomodoro, DisabledOrZeroLengthPeriods) {
    SessionState s = dive(25);
    s.pomodoroConfig = {25, 5, 15, 4, false};
    s.cycleStartTime = kStart;
    EXPECT_FALSE(s.cycleTimeRemaining(at(10)));
    EXPECT_FALSE(s.cycleProgress(at(10)));
    EXPECT_EQ(s.cycleTimeRemainingFormatted(at(10)), s.timeRemainingFormatted(at(10)));
    EXPECT_EQ(s.cycleLabel(), "Session 1/4"); // the label does not depend on pomodoro being on

    // Zero-length periods read as complete, like the zero-length plan.
    s.pomodoroConfig = {0, 0, 0, 1, true};
    EXPECT_EQ(*s.cycleProgress(kStart), 1.0);
}

// Partial seconds drop, minutes never roll into hours, 1e15 s splits into 16666666666666 minutes
// and 40 s, -65 s keeps the sign on both parts, and NaN or infinity read "0:00".
TEST(SessionStateTiming, MinutesTextReadsWholeSecondsAndSurvivesNonsense) {
    const std::vector<std::pair<double, const char *>> cases{
        {0, "0:00"},
        {9.5, "0:09"},
        {59.99, "0:59"},
        {60, "1:00"},
        {3725, "62:05"},
        {1.0e15, "16666666666666:40"},
        {-65, "-1:-5"}, // a clock set back: as it always read
        {std::nan(""), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(SessionState::minutesText(seconds), text) << seconds;
}

// Pins each preset's fields; domain lists are checked by count and for duplicates, since a QSet
// built from the list must be as large as the list.
TEST(DiveModeTest, PresetsCarryTheirExactValues) {
    const QStringList quickDipApps{"org.signal.Signal", "com.tinyspeck.slackmacgap", "com.hnc.Discord"};
    struct Preset {
        const DiveMode &mode;
        const char *name;
        const char *icon;
        const char *tagline;
        qint64 minutes;
        qint64 tabLimit;
        DepthLevel depth;
        QStringList apps;
        qsizetype domains;
        const char *track;
        std::optional<qint64> reminder;
    };
    const Preset presets[] = {
        {DiveMode::floatMode(),
         "Float",
         "water.waves",
         "Staying buoyant while you think. (Surface anytime)",
         0,
         15,
         DepthLevel::surface,
         {},
         5,
         "bubbles",
         45},
        {DiveMode::quickDip(), "Quick Dip", "figure.pool.swim", "A quick dive to knock out one task. (Surface anytime)",
         25, 8, DepthLevel::shallow, quickDipApps, 7, "gentle_current", std::nullopt},
        {DiveMode::deepDive(), "Deep Dive", "water.waves.and.arrow.down",
         "You're going deep. (Cannot surface until time is done)", 90, 5, DepthLevel::abyss,
         quickDipApps +
             QStringList{"com.facebook.Messenger", "com.twitter.twitter-mac", "org.mozilla.Thunderbird", "us.zoom.xos"},
         11, "deep_ocean", 50},
    };
    for (const Preset &p : presets) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.mode.name, p.name);
        EXPECT_EQ(p.mode.icon, p.icon);
        EXPECT_EQ(p.mode.tagline, p.tagline);
        EXPECT_EQ(p.mode.durationMinutes, p.minutes);
        EXPECT_EQ(p.mode.tabLimit, p.tabLimit);
        EXPECT_EQ(p.mode.depth, p.depth);
        EXPECT_EQ(p.mode.blockedAppBundleIDs, p.apps);
        EXPECT_EQ(p.mode.blockedDomains.size(), p.domains);
        EXPECT_EQ(p.mode.blockedDomains.size(),
                  QSet<QString>(p.mode.blockedDomains.cbegin(), p.mode.blockedDomains.cend()).size());
        EXPECT_TRUE(p.mode.allowedDomains.isEmpty());
        EXPECT_EQ(p.mode.audioTrack, QString::fromUtf8(p.track));
        EXPECT_EQ(p.mode.breakReminderMinutes, p.reminder);
        EXPECT_FALSE(p.mode.isCustom);
        EXPECT_FALSE(p.mode.id.isNull());
    }
}

// Presets come in Float, Quick Dip, Deep Dive order, and their domains nest: Quick Dip's first 5
// are Float's, and Deep Dive's first 7 are Quick Dip's.
TEST(DiveModeTest, PresetsAreNestedAndIdentifiedById) {
    const DiveMode &f = DiveMode::floatMode();
    const DiveMode &q = DiveMode::quickDip();
    const DiveMode &d = DiveMode::deepDive();
    EXPECT_EQ(DiveMode::defaultModes(), (QList<DiveMode>{f, q, d}));
    EXPECT_EQ(DiveMode::defaultModes().first().name, "Float");
    EXPECT_EQ(q.blockedDomains.mid(0, 5), f.blockedDomains);
    EXPECT_EQ(d.blockedDomains.mid(0, 7), q.blockedDomains);
    EXPECT_NE(f.id, q.id);
    EXPECT_NE(q.id, d.id);

    // Equality goes by id alone: a renamed copy still equals the original, and only a new id makes
    // them differ.
    DiveMode renamed = q;
    renamed.name = "Other";
    EXPECT_EQ(renamed, q);
    renamed.id = QUuid::createUuid();
    EXPECT_NE(renamed, q);
}

// Depth is stored as its lower-case raw value, an absent reminder leaves out its key, and writing
// a read-back mode gives the identical object.
TEST(DiveModeTest, JsonFormAndReadingRules) {
    const DiveMode &d = DiveMode::deepDive();
    const QJsonObject json = d.toJson();
    EXPECT_EQ(json.value("id").toString(), stored::fromUuid(d.id));
    EXPECT_EQ(json.value("depth").toString(), "abyss");
    EXPECT_EQ(json.value("breakReminderMinutes").toInteger(), 50);
    const std::optional<DiveMode> back = DiveMode::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJson(), json);
    EXPECT_FALSE(DiveMode::quickDip().toJson().contains("breakReminderMinutes"));

    // A missing audioTrack, a null reminder and unknown keys are all accepted.
    QJsonObject noOptionals = json;
    noOptionals.remove("audioTrack");
    noOptionals.insert("breakReminderMinutes", QJsonValue::Null);
    noOptionals.insert("unknownKey", 1);
    const auto read = DiveMode::fromJson(noOptionals);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->audioTrack);
    EXPECT_FALSE(read->breakReminderMinutes);

    // Each entry breaks one field, and Undefined means the key is removed. A depth that is not
    // exactly a raw value, even by a capital letter, a fractional tabLimit, a non-array domain
    // list or an unparseable id each make fromJson fail.
    const std::pair<const char *, QJsonValue> breakers[] = {
        {"isCustom", QJsonValue::Undefined},
        {"depth", "deep"},
        {"depth", "Surface"},
        {"tabLimit", 2.5},
        {"blockedDomains", "x"},
        {"id", "nope"},
    };
    for (const auto &[key, value] : breakers) {
        QJsonObject broken = json;
        if (value.isUndefined())
            broken.remove(key);
        else
            broken.insert(key, value);
        EXPECT_FALSE(DiveMode::fromJson(broken)) << key;
    }
    EXPECT_FALSE(depthLevelFromRawValue("Surface"));
    EXPECT_EQ(depthLevelFromRawValue("shallow"), DepthLevel::shallow);
}

// An index past the end selects the last step, so 3, 4 and 100 all give "step 4"; with no steps, a
// fixed starter step comes back whatever the index.
TEST(AnchorChainTest, CurrentStepClampsToTheChain) {
    AnchorChain chain;
    for (int i = 1; i <= 4; ++i)
        chain.steps.append({QStringLiteral("step %1").arg(i), i, i, QStringLiteral("go")});
    const std::pair<qint64, const char *> cases[] = {{0, "step 1"}, {3, "step 4"}, {4, "step 4"}, {100, "step 4"}};
    for (const auto &[index, description] : cases) {
        chain.currentStepIndex = index;
        EXPECT_EQ(chain.currentStep().description, description) << index;
    }
    chain.steps.clear();
    chain.currentStepIndex = 7;
    EXPECT_EQ(chain.currentStep(), (AnchorStep{"Take one small action", 2, 1, "Just start somewhere"}));
}

// loopPoint is written only when set, and both forms round-trip; a missing currentStepIndex, or a
// step with only a description, makes the whole chain unreadable.
TEST(AnchorChainTest, JsonOmitsAbsentLoopPointAndRequiresTheRest) {
    AnchorChain chain{"Write report", 3, {{"Open the doc", 2, 1, "Easy"}}, std::nullopt, 25, 0};
    const QJsonObject json = chain.toJson();
    EXPECT_FALSE(json.contains("loopPoint"));
    EXPECT_EQ(AnchorChain::fromJson(json), chain);
    chain.loopPoint = 1;
    EXPECT_EQ(AnchorChain::fromJson(chain.toJson()), chain);

    QJsonObject missingIndex = json;
    missingIndex.remove("currentStepIndex");
    EXPECT_FALSE(AnchorChain::fromJson(missingIndex));
    QJsonObject badStep = json;
    badStep.insert("steps", QJsonArray{QJsonObject{{"description", "x"}}});
    EXPECT_FALSE(AnchorChain::fromJson(badStep));
}

} // namespace

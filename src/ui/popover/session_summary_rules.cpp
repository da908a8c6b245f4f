/*
 * Turns a finished session's summary into the rows, texts and milestone details of the summary
 * screen, without touching any widget. rows() builds statistic, divider and caption rows in
 * display order and picks tones and entrance delays from the numbers. It calls
 * mostAttemptedDistraction() and streakText() for two of its texts. encouragementMessage() and
 * milestoneInfo() map a count or a milestone to fixed texts and icons.
 */
#include "ui/popover/session_summary_rules.h"

#include <QHash>

namespace halvane {

QList<SessionSummaryRules::Row> SessionSummaryRules::rows(const SessionSummary &s) {
    using Kind = Row::Kind;
    // The view reads only a divider's kind; its other fields stay empty or zero.
    const Row divider{Kind::divider, {}, PopoverTone::secondary, {}, {}, 0};
    QList<Row> list;
    // Stat rows carry rising delays, 0.1 to 0.5 seconds, so each arrives after the ones above it;
    // dividers and captions have 0.
    list.append({Kind::stat, QStringLiteral("clock.fill"), PopoverTone::cyan, QStringLiteral("Focus Time"),
                 s.formattedDuration(), 0.1});
    list.append(divider);
    // No blocks, or a count of zero or less, shows green; any block shows orange.
    list.append({Kind::stat, QStringLiteral("hand.raised.fill"),
                 s.distractionsBlocked <= 0 ? PopoverTone::green : PopoverTone::orange,
                 QStringLiteral("Distractions Blocked"), QString::number(s.distractionsBlocked), 0.2});
    const QString most = mostAttemptedDistraction(s);
    // The caption is added only when a non-empty name was found.
    if (!most.isEmpty())
        list.append({Kind::caption, {}, PopoverTone::secondary, QStringLiteral("Most attempted: ") + most, {}, 0});
    list.append(divider);
    // A streak of 7 days or more is orange; shorter streaks are yellow.
    list.append({Kind::stat, QStringLiteral("flame.fill"),
                 s.currentStreak >= 7 ? PopoverTone::orange : PopoverTone::yellow, QStringLiteral("Current Streak"),
                 streakText(s.currentStreak), 0.3});
    // The tasks row appears only when there were tasks. It is green only when all were done, as
    // with 3/3, and cyan for 2/3.
    if (s.tasksTotal >= 1) {
        list.append(divider);
        list.append({Kind::stat, QStringLiteral("checkmark.circle.fill"),
                     s.tasksCompleted == s.tasksTotal ? PopoverTone::green : PopoverTone::cyan,
                     QStringLiteral("Tasks Completed"), QStringLiteral("%1/%2").arg(s.tasksCompleted).arg(s.tasksTotal),
                     0.4});
    }
    // Drifts get a row only when at least one occurred. The depth-guide caption is added only
    // when, in addition, at least one step was completed.
    if (s.driftCount >= 1) {
        list.append(divider);
        list.append({Kind::stat, QStringLiteral("compass"), PopoverTone::cyan, QStringLiteral("Drifts Recovered"),
                     QString::number(s.driftCount), 0.5});
        if (s.stepsCompleted >= 1)
            list.append(
                {Kind::caption, {}, PopoverTone::secondary, QStringLiteral("Depth guide helped you refocus"), {}, 0});
    }
    return list;
}

QString SessionSummaryRules::encouragementMessage(qint64 d) {
    // The bands are 0 or less, 1 to 4, 5 to 9, and 10 and up; 5, for example, gives the third
    // message.
    if (d <= 0)
        return QStringLiteral("Perfect focus session! No distractions at all.");
    if (d < 5)
        return QStringLiteral("Great discipline! You stayed on track.");
    if (d < 10)
        return QStringLiteral("Nice work pushing through those distractions!");
    return QStringLiteral("Tough session, but you made it. That takes real strength.");
}

QString SessionSummaryRules::mostAttemptedDistraction(const SessionSummary &summary) {
    // Applications come first in the joined list, so on a tie an application beats a site.
    const QStringList joined = summary.blockedApps + summary.blockedSites;
    QHash<QString, int> counts;
    for (const QString &name : joined)
        ++counts[name];
    QString best;
    int bestCount = 0;
    // Walking in list order and replacing only on a strictly higher count keeps the first of equals.
    for (const QString &name : joined) {
        // Apps [A, B] and sites [B, C] count A 1, B 2, C 1, so B is returned. Apps [A] and sites
        // [B] return A.
        const int count = counts.value(name);
        if (count > bestCount) {
            best = name;
            bestCount = count;
        }
    }
    return best;
}

QString SessionSummaryRules::streakText(qint64 days) {
    // Only exactly 1 drops the "s": 1 gives "1 day", while 0 gives "0 days" and 7 gives "7 days".
    return QStringLiteral("%1 day%2").arg(days).arg(days == 1 ? QString() : QStringLiteral("s"));
}

SessionSummaryRules::MilestoneInfo SessionSummaryRules::milestoneInfo(FocusMilestone milestone) {
    // Every case shares the milestone's raw value as its title.
    const QString title = rawValue(milestone);
    switch (milestone) {
    case FocusMilestone::firstDive:
        return {QStringLiteral("figure.pool.swim"), title,
                QStringLiteral("Welcome to the depths! Your focus journey begins.")};
    case FocusMilestone::tenSessions:
        return {QStringLiteral("star.fill"), title, QStringLiteral("You're building a habit. Keep diving!")};
    case FocusMilestone::fiftySessions:
        return {QStringLiteral("star.circle.fill"), title, QStringLiteral("Halfway to 100! You're a focus champion.")};
    case FocusMilestone::hundredSessions:
        return {QStringLiteral("crown.fill"), title, QStringLiteral("A century of focus sessions. Legendary!")};
    case FocusMilestone::weekStreak:
        return {QStringLiteral("flame.fill"), title,
                QStringLiteral("A full week of daily focus. Incredible discipline!")};
    case FocusMilestone::monthStreak:
        return {QStringLiteral("flame.circle.fill"), title, QStringLiteral("30 days straight. You've mastered focus.")};
    case FocusMilestone::tenHours:
        return {QStringLiteral("clock.fill"), title, QStringLiteral("10 hours of deep work. That's real progress!")};
    case FocusMilestone::hundredHours:
        return {QStringLiteral("clock.badge.checkmark.fill"), title,
                QStringLiteral("100 hours of focused work. You're unstoppable!")};
    }
    // Reached only for a value outside the listed cases; it falls back to a star with no
    // description.
    return {QStringLiteral("star.fill"), title, QString()};
}

} // namespace halvane

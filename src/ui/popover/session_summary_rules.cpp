#include "ui/popover/session_summary_rules.h"

#include <QHash>

namespace halvane {

QList<SessionSummaryRules::Row> SessionSummaryRules::rows(const SessionSummary &s) {
    using Kind = Row::Kind;
    const Row divider{Kind::divider, {}, PopoverTone::secondary, {}, {}, 0};
    QList<Row> list;
    list.append({Kind::stat, QStringLiteral("clock.fill"), PopoverTone::cyan, QStringLiteral("Focus Time"),
                 s.formattedDuration(), 0.1});
    list.append(divider);
    list.append({Kind::stat, QStringLiteral("hand.raised.fill"),
                 s.distractionsBlocked <= 0 ? PopoverTone::green : PopoverTone::orange,
                 QStringLiteral("Distractions Blocked"), QString::number(s.distractionsBlocked), 0.2});
    const QString most = mostAttemptedDistraction(s);
    if (!most.isEmpty())
        list.append({Kind::caption, {}, PopoverTone::secondary, QStringLiteral("Most attempted: ") + most, {}, 0});
    list.append(divider);
    list.append({Kind::stat, QStringLiteral("flame.fill"),
                 s.currentStreak >= 7 ? PopoverTone::orange : PopoverTone::yellow, QStringLiteral("Current Streak"),
                 streakText(s.currentStreak), 0.3});
    if (s.tasksTotal >= 1) {
        list.append(divider);
        list.append({Kind::stat, QStringLiteral("checkmark.circle.fill"),
                     s.tasksCompleted == s.tasksTotal ? PopoverTone::green : PopoverTone::cyan,
                     QStringLiteral("Tasks Completed"), QStringLiteral("%1/%2").arg(s.tasksCompleted).arg(s.tasksTotal),
                     0.4});
    }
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

QString SessionSummaryRules::mostAttemptedDistraction(const SessionSummary &summary) {
    const QStringList joined = summary.blockedApps + summary.blockedSites;
    QHash<QString, int> counts;
    for (const QString &name : joined)
        ++counts[name];
    QString best;
    int bestCount = 0;
    // Walking in list order and replacing only on a strictly higher count keeps the first of equals.
    for (const QString &name : joined) {
        const int count = counts.value(name);
        if (count > bestCount) {
            best = name;
            bestCount = count;
        }
    }
    return best;
}

QString SessionSummaryRules::streakText(qint64 days) {
    return QStringLiteral("%1 day%2").arg(days).arg(days == 1 ? QString() : QStringLiteral("s"));
}

} // namespace halvane

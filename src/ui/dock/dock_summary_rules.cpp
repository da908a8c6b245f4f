/*
 * Supplies the fixed texts for the dive summary screen. The encouragement is chosen by how many
 * distractions were blocked. Each milestone gets an icon name, a title and a message, and a
 * tasks-completed line appears only when there are tasks.
 */
#include "ui/dock/dock_summary_rules.h"

namespace halvane {

QString DockSummaryRules::encouragement(qint64 distractionsBlocked) {
    // Bands: 0 or less, 1 to 4, 5 to 9, then 10 and up.
    if (distractionsBlocked <= 0)
        return QStringLiteral("Perfect focus session! No distractions at all.");
    if (distractionsBlocked <= 4)
        return QStringLiteral("Great discipline! You stayed on track.");
    if (distractionsBlocked <= 9)
        return QStringLiteral("Nice work pushing through those distractions!");
    return QStringLiteral("Tough session, but you made it. That takes real strength.");
}

DockSummaryRules::MilestoneCard DockSummaryRules::milestoneCard(FocusMilestone milestone) {
    // The title is the milestone's raw value; only the icon name and message differ from case to
    // case.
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
    // Reached only for a value outside the listed cases, giving an empty card.
    return {};
}

std::optional<QString> DockSummaryRules::taskLine(qint64 completed, qint64 total) {
    // No line is shown without tasks; for example, 3 and 5 give "3/5 tasks completed".
    if (total <= 0)
        return std::nullopt;
    return QStringLiteral("%1/%2 tasks completed").arg(completed).arg(total);
}

} // namespace halvane

/*
 * Maps each milestone to its display text and back. The reverse lookup walks allFocusMilestones
 * and compares raw values, so it only finds milestones listed there.
 */
#include "session/focus_milestone.h"

namespace halvane {

QList<FocusMilestone> allFocusMilestones() {
    // Lists the milestones in declaration order. A milestone missing from this list can never be
    // parsed back by focusMilestoneFromRawValue.
    return {FocusMilestone::firstDive,       FocusMilestone::tenSessions, FocusMilestone::fiftySessions,
            FocusMilestone::hundredSessions, FocusMilestone::weekStreak,  FocusMilestone::monthStreak,
            FocusMilestone::tenHours,        FocusMilestone::hundredHours};
}

QString rawValue(FocusMilestone milestone) {
    switch (milestone) {
    case FocusMilestone::firstDive:
        return QStringLiteral("First Dive!");
    case FocusMilestone::tenSessions:
        return QStringLiteral("10 Sessions Complete");
    case FocusMilestone::fiftySessions:
        return QStringLiteral("50 Sessions Complete");
    case FocusMilestone::hundredSessions:
        return QStringLiteral("100 Sessions Complete");
    case FocusMilestone::weekStreak:
        return QStringLiteral("7-Day Streak!");
    case FocusMilestone::monthStreak:
        return QStringLiteral("30-Day Streak!");
    case FocusMilestone::tenHours:
        return QStringLiteral("10 Hours of Focus");
    case FocusMilestone::hundredHours:
        return QStringLiteral("100 Hours of Focus");
    }
    // Reached only for a value outside the enumerators, which yields an empty string.
    return {};
}

std::optional<FocusMilestone> focusMilestoneFromRawValue(const QString &raw) {
    for (FocusMilestone milestone : allFocusMilestones()) {
        // The comparison is case-sensitive, so "first dive!" matches no milestone.
        if (rawValue(milestone) == raw)
            return milestone;
    }
    return std::nullopt;
}

} // namespace halvane

#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// What a finished dive can reach; the raw value is also the title the summary shows.
enum class FocusMilestone {
    firstDive,
    tenSessions,
    fiftySessions,
    hundredSessions,
    weekStreak,
    monthStreak,
    tenHours,
    hundredHours,
};

QList<FocusMilestone> allFocusMilestones();
QString rawValue(FocusMilestone milestone);
// Exact match of the raw text; anything else is no milestone.
std::optional<FocusMilestone> focusMilestoneFromRawValue(const QString &raw);

} // namespace halvane

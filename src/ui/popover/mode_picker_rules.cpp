/*
 * Turns the task history and mode durations into the mode picker's texts: which recent-task chips
 * show and the minutes each card shows.
 */
#include "ui/popover/mode_picker_rules.h"

namespace halvane {

QList<TaskHistoryEntry> ModePickerRules::recentEntries(const QList<TaskHistoryEntry> &history) {
    // mid stops at the list's end, so a history shorter than five comes back whole, and an empty
    // one comes back empty.
    return history.mid(0, recentChipCount);
}

QString ModePickerRules::modeDurationText(const DiveMode &mode) {
    return mode.durationMinutes <= 0 ? QStringLiteral("Flexible") : QStringLiteral("%1m").arg(mode.durationMinutes);
}

QString ModePickerRules::savedSessionDurationText(const DiveMode &session) {
    return session.durationMinutes > 0 ? QStringLiteral("%1m").arg(session.durationMinutes) : QString();
}

} // namespace halvane

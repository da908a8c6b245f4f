#pragma once

#include "session/dive_mode.h"
#include "session/task_history_entry.h"
#include "ui/common/counted_text.h"

#include <QList>
#include <QString>

namespace halvane {

// The mode picker's texts: which recent tasks show and what each card says.
class ModePickerRules {
public:
    static constexpr qsizetype recentChipCount = 5;

    // The newest five entries, in the history's own order.
    static QList<TaskHistoryEntry> recentEntries(const QList<TaskHistoryEntry> &history);
    // "25m", or "Flexible" for an open-ended mode.
    static QString modeDurationText(const DiveMode &mode);
    // The minutes of a saved session; empty (nothing shown) when it is open-ended.
    static QString savedSessionDurationText(const DiveMode &session);
    static QString blockedCountText(const DiveMode &session) {
        return QStringLiteral("%1 blocked").arg(session.blockedAppBundleIDs.size());
    }
    static QString appsCountText(const TaskHistoryEntry &entry) {
        return countedText(entry.allowedBundleIDs.size(), QStringLiteral("app"), QStringLiteral("apps"));
    }
};

} // namespace halvane

#pragma once

#include "session/focus_milestone.h"
#include "session/session_summary.h"
#include "ui/popover/popover_tone.h"

#include <QList>
#include <QString>

namespace halvane {

// The summary screen's texts and rows for one finished dive.
class SessionSummaryRules {
public:
    struct Row {
        enum class Kind { stat, divider, caption };
        Kind kind = Kind::stat;
        QString icon;
        PopoverTone iconTone = PopoverTone::cyan;
        QString label; // the row's label, or a caption's text
        QString value;
        double delay = 0; // seconds before the row arrives
        bool operator==(const Row &) const = default;
    };

    struct MilestoneInfo {
        QString icon;
        QString title;
        QString description;
    };

    static QList<Row> rows(const SessionSummary &summary);
    static QString encouragementMessage(qint64 distractionsBlocked);
    // The name blocked most often, applications before sites; among equals the one met first. Empty when nothing
    // was blocked.
    static QString mostAttemptedDistraction(const SessionSummary &summary);
    static QString streakText(qint64 days);
    static MilestoneInfo milestoneInfo(FocusMilestone milestone);
};

} // namespace halvane

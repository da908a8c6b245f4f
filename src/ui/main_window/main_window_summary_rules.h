#pragma once

#include "session/focus_milestone.h"
#include "ui/common/summary_texts.h"

#include <QString>

#include <optional>

namespace halvane {

// The summary screen's texts: the encouragement by distractions, the milestone card, the task line.
class MainWindowSummaryRules {
public:
    using MilestoneCard = SummaryTexts::Milestone;

    static QString encouragement(qint64 distractionsBlocked) {
        return SummaryTexts::encouragement(distractionsBlocked);
    }
    static MilestoneCard milestoneCard(FocusMilestone milestone) { return SummaryTexts::milestone(milestone); }
    // "3/5 tasks completed"; absent without tasks.
    static std::optional<QString> taskLine(qint64 completed, qint64 total);
    static bool allTasksDone(qint64 completed, qint64 total) { return completed == total; }
    // The "Blocked" value is green at 0 and orange above.
    static bool isCleanSession(qint64 distractionsBlocked) { return distractionsBlocked <= 0; }
};

} // namespace halvane

/*
 * Builds the task line: 3 of 5 gives "3/5 tasks completed", and a total of 0 or below gives none.
 */
#include "ui/main_window/main_window_summary_rules.h"

namespace halvane {

std::optional<QString> MainWindowSummaryRules::taskLine(qint64 completed, qint64 total) {
    if (total <= 0)
        return std::nullopt;
    return QStringLiteral("%1/%2 tasks completed").arg(completed).arg(total);
}

} // namespace halvane

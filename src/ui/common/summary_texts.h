#pragma once

#include "session/focus_milestone.h"

#include <QString>

namespace halvane {

// The texts both summary screens give a finished dive (widget-free): the encouragement by distractions and the
// milestone card's symbol, title and text.
class SummaryTexts {
public:
    struct Milestone {
        QString symbol;
        QString title;
        QString text;
        bool operator==(const Milestone &) const = default;
    };

    static QString encouragement(qint64 distractionsBlocked);
    static Milestone milestone(FocusMilestone milestone);
};

} // namespace halvane

#pragma once

#include "blocking/blocked_page_state.h"

#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// Where the tab controllers read the page state at redirect time: the statistics, the drift flag and the anchor
// chain's current step. The dive engine wires these to its stores; an unset member reads as 0, false or no step.
struct PageStateSources {
    // Lifetime attempts stored under exactly this key (the controllers pass the host lower-cased).
    std::function<qint64(const QString &key)> totalAttempts;
    // Today's attempts on a target, as the statistics count them (they fold the case themselves).
    std::function<qint64(const QString &target)> todayAttempts;
    std::function<bool()> isDrifting;
    // None while the engine holds no anchor chain.
    std::function<std::optional<AnchorStep>()> currentStep;
};

} // namespace halvane

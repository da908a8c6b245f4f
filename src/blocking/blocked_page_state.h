#pragma once

#include "session/anchor_chain.h"

#include <QString>

#include <optional>

namespace halvane {

// What the local page shows: written by the tab controllers before each redirect and by the dive engine (anchor)
// at submerge; never reset.
struct BlockedPageState {
    QString currentAnchor = QStringLiteral("Focus");
    QString blockedDomain;
    qint64 attemptCount = 0;
    qint64 todayAttempts = 0;
    bool isDrifting = false;
    std::optional<AnchorStep> currentStep;

    bool operator==(const BlockedPageState &) const = default;
};

} // namespace halvane

#pragma once

#include <QString>

#include <optional>

namespace halvane {

// What the drift page shows of the anchor chain's current step; the dive engine maps its own step type onto this.
struct PageStep {
    QString description;
    qint64 estimatedMinutes = 0;
    qint64 depth = 0;
    QString encouragement;

    bool operator==(const PageStep &) const = default;
};

// What the local page shows: written by the tab controllers before each redirect and by the dive engine (anchor)
// at submerge; never reset.
struct BlockedPageState {
    QString currentAnchor = QStringLiteral("Focus");
    QString blockedDomain;
    qint64 attemptCount = 0;
    qint64 todayAttempts = 0;
    bool isDrifting = false;
    std::optional<PageStep> currentStep;

    bool operator==(const BlockedPageState &) const = default;
};

} // namespace halvane

#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

struct AnchorStep {
    QString description;
    qint64 estimatedMinutes = 0;
    qint64 depth = 0;
    QString encouragement;

    bool operator==(const AnchorStep &) const = default;
    QJsonObject toJson() const;
    static std::optional<AnchorStep> fromJson(const QJsonValue &json);
};

// The anchor split into small timed steps, so a drifting user can be shown one concrete next step.
struct AnchorChain {
    QString anchor;
    qint64 overallDepth = 0;
    QList<AnchorStep> steps;
    std::optional<qint64> loopPoint;
    qint64 surfaceAfterMinutes = 0;
    qint64 currentStepIndex = 0;

    bool operator==(const AnchorChain &) const = default;

    // The step the user is on: past the end it is the last step, for a chain without steps a fixed first move.
    AnchorStep currentStep() const;
    static AnchorStep fallbackStep();

    QJsonObject toJson() const;
    static std::optional<AnchorChain> fromJson(const QJsonValue &json);
};

// The fixed four-step chain for an anchor, used whenever no analysed chain is available: depth 3, loop point 2,
// surface after 25 minutes, on the first step.
AnchorChain defaultAnchorChain(const QString &anchor);

} // namespace halvane

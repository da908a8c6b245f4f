/*
 * Converts anchor steps and chains to and from JSON objects and supplies the fixed default chain.
 * Each fromJson reads every field through one ObjectReader and checks ok() once at the end, so one
 * missing or mistyped field rejects the whole value. currentStep clamps the stored index into the
 * step list, so a chain read from storage never indexes out of range.
 */
#include "session/anchor_chain.h"

#include "platform/stored_json.h"

namespace halvane {

QJsonObject AnchorStep::toJson() const {
    return {{QStringLiteral("description"), description},
            {QStringLiteral("estimatedMinutes"), estimatedMinutes},
            {QStringLiteral("depth"), depth},
            {QStringLiteral("encouragement"), encouragement}};
}

std::optional<AnchorStep> AnchorStep::fromJson(const QJsonValue &json) {
    stored::ObjectReader r(json);
    // Braced initialisation reads the four keys left to right. A failed read still yields a
    // placeholder value, which is discarded below.
    AnchorStep step{r.text(QStringLiteral("description")), r.integer(QStringLiteral("estimatedMinutes")),
                    r.integer(QStringLiteral("depth")), r.text(QStringLiteral("encouragement"))};
    if (!r.ok())
        return std::nullopt;
    return step;
}

AnchorChain defaultAnchorChain(const QString &anchor) {
    AnchorChain chain;
    chain.anchor = anchor;
    chain.overallDepth = 3;
    // Each entry is description, estimated minutes, depth, encouragement; the estimates add up to
    // 7 minutes.
    chain.steps = {
        {QStringLiteral("Take a deep breath and read your anchor"), 1, 1, QStringLiteral("Center yourself")},
        {QStringLiteral("Open the first app you need"), 1, 1, QStringLiteral("Just click one icon")},
        {QStringLiteral("Do the smallest possible action"), 2, 2, QStringLiteral("One tiny step forward")},
        {QStringLiteral("Continue with the next natural step"), 3, 3, QStringLiteral("You're making progress")},
    };
    chain.loopPoint = 2;
    chain.surfaceAfterMinutes = 25;
    chain.currentStepIndex = 0;
    return chain;
}

AnchorStep AnchorChain::fallbackStep() {
    return {QStringLiteral("Take one small action"), 2, 1, QStringLiteral("Just start somewhere")};
}

AnchorStep AnchorChain::currentStep() const {
    if (steps.isEmpty())
        return fallbackStep();
    // A negative index is never created; read it as the first step.
    const qint64 index = std::clamp<qint64>(currentStepIndex, 0, steps.size() - 1);
    // With four steps an index of 7 clamps to 3, the last step.
    return steps.at(index);
}

QJsonObject AnchorChain::toJson() const {
    QJsonObject json{{QStringLiteral("anchor"), anchor},
                     {QStringLiteral("overallDepth"), overallDepth},
                     {QStringLiteral("steps"), stored::fromList(steps, [](const AnchorStep &s) { return s.toJson(); })},
                     {QStringLiteral("surfaceAfterMinutes"), surfaceAfterMinutes},
                     {QStringLiteral("currentStepIndex"), currentStepIndex}};
    // loopPoint is written only when set, and fromJson reads it as optional, so an absent key
    // round-trips as no loop point.
    if (loopPoint)
        json.insert(QStringLiteral("loopPoint"), *loopPoint);
    return json;
}

std::optional<AnchorChain> AnchorChain::fromJson(const QJsonValue &json) {
    stored::ObjectReader r(json);
    AnchorChain chain;
    chain.anchor = r.text(QStringLiteral("anchor"));
    chain.overallDepth = r.integer(QStringLiteral("overallDepth"));
    // The steps array is converted by a callback that parses each element with
    // AnchorStep::fromJson.
    chain.steps = r.field<QList<AnchorStep>>(QStringLiteral("steps"), [](const QJsonValue &v) {
        return stored::toList<AnchorStep>(v, &AnchorStep::fromJson);
    });
    chain.loopPoint = r.optionalInteger(QStringLiteral("loopPoint"));
    chain.surfaceAfterMinutes = r.integer(QStringLiteral("surfaceAfterMinutes"));
    chain.currentStepIndex = r.integer(QStringLiteral("currentStepIndex"));
    // A single check covers all six fields, including the step list and the optional loop point.
    if (!r.ok())
        return std::nullopt;
    return chain;
}

} // namespace halvane

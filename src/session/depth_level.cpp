/*
 * Maps each DepthLevel to its stored lowercase raw value and to its capitalised display name.
 * depthLevelFromRawValue reverses rawValue by trying each level in allDepthLevels order.
 */
#include "session/depth_level.h"

namespace halvane {

QList<DepthLevel> allDepthLevels() {
    return {DepthLevel::surface, DepthLevel::shallow, DepthLevel::abyss};
}

QString rawValue(DepthLevel depth) {
    switch (depth) {
    case DepthLevel::surface:
        return QStringLiteral("surface");
    case DepthLevel::shallow:
        return QStringLiteral("shallow");
    case DepthLevel::abyss:
        return QStringLiteral("abyss");
    }
    // Only reached for a value outside the enum, which gives empty text.
    return {};
}

QString displayName(DepthLevel depth) {
    switch (depth) {
    case DepthLevel::surface:
        return QStringLiteral("Surface");
    case DepthLevel::shallow:
        return QStringLiteral("Shallow");
    case DepthLevel::abyss:
        return QStringLiteral("Abyss");
    }
    return {};
}

std::optional<DepthLevel> depthLevelFromRawValue(const QString &raw) {
    // A level missing from allDepthLevels would never parse back from its raw value.
    for (DepthLevel depth : allDepthLevels()) {
        if (rawValue(depth) == raw)
            return depth;
    }
    return std::nullopt;
}

} // namespace halvane

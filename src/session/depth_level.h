#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// How committed a dive is: surface dives can be left at any time, abyss dives cannot.
enum class DepthLevel { surface, shallow, abyss };

QList<DepthLevel> allDepthLevels();
QString rawValue(DepthLevel depth);
// Exact, case-sensitive match of the raw value; anything else is no depth.
std::optional<DepthLevel> depthLevelFromRawValue(const QString &raw);
// The name the screens show: "Surface", "Shallow", "Abyss".
QString displayName(DepthLevel depth);

} // namespace halvane

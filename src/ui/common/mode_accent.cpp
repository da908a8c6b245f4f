/*
 * Maps dive modes and depth levels to theme colours and symbol names. modeAccentColor builds on
 * depthColor, fading it more for shallower depths, but gives custom modes purple instead.
 */
#include "ui/common/mode_accent.h"

#include "ui/common/theme.h"

namespace halvane {

QColor depthColor(DepthLevel depth, const QWidget *widget) {
    switch (depth) {
    case DepthLevel::surface:
        return theme::cyan(widget);
    case DepthLevel::shallow:
        return theme::blue(widget);
    case DepthLevel::abyss:
        return theme::indigo(widget);
    }
    // Reached only for a value outside the enumerators, which falls back to the surface colour.
    return theme::cyan(widget);
}

QString depthSymbol(DepthLevel depth) {
    switch (depth) {
    case DepthLevel::surface:
        return QStringLiteral("water.waves");
    case DepthLevel::shallow:
        return QStringLiteral("figure.pool.swim");
    case DepthLevel::abyss:
        return QStringLiteral("water.waves.and.arrow.down");
    }
    return QString();
}

QColor modeAccentColor(const DiveMode &mode, const QWidget *widget) {
    if (mode.isCustom)
        return theme::withAlpha(theme::purple(widget), 0.7);
    switch (mode.depth) {
    case DepthLevel::surface:
        return theme::withAlpha(depthColor(mode.depth, widget), 0.6);
    case DepthLevel::shallow:
        return theme::withAlpha(depthColor(mode.depth, widget), 0.7);
    case DepthLevel::abyss:
        return theme::withAlpha(depthColor(mode.depth, widget), 0.8);
    }
    // An out-of-range depth gets the surface accent at the surface's strength.
    return theme::withAlpha(theme::cyan(widget), 0.6);
}

} // namespace halvane

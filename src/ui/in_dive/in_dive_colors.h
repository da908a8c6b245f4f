#pragma once

#include "ui/common/theme.h"
#include "ui/in_dive/floating_timer_state.h"

#include <QColor>

namespace halvane {

// The in-dive windows draw white and black at graded opacities on their dark material, with cyan as the accent and
// green for what is done. All of it comes from the kit's theme.
namespace in_dive_colors {

inline QColor white(qreal opacity) {
    return theme::withAlpha(theme::label(theme::Hierarchy::primary, theme::Appearance::dark), opacity);
}
inline QColor black(qreal opacity) {
    return theme::withAlpha(theme::label(theme::Hierarchy::primary, theme::Appearance::light), opacity);
}
// Selection, counts and the caret.
inline QColor accent(qreal opacity = 1.0) {
    return theme::withAlpha(theme::cyanColor(), opacity);
}
inline QColor named(theme::SystemColor name, qreal opacity = 1.0) {
    return theme::withAlpha(theme::color(name, theme::Appearance::dark), opacity);
}
inline QColor done(qreal opacity = 1.0) {
    return named(theme::SystemColor::green, opacity);
}

// The colour of the tank's liquid and needle.
inline QColor level(TankLevelColor level, const QColor &accentColor) {
    switch (level) {
    case TankLevelColor::green:
        return named(theme::SystemColor::green);
    case TankLevelColor::red:
        return named(theme::SystemColor::red);
    case TankLevelColor::orange:
        return named(theme::SystemColor::orange);
    case TankLevelColor::accent:
        break;
    }
    return accentColor;
}

} // namespace in_dive_colors

} // namespace halvane

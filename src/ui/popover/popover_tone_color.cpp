/*
 * Maps each PopoverTone to the theme's colour in the widget's appearance. Only modeAccent reads
 * the mode, through modeAccentColor; every other tone takes the matching theme function.
 */
#include "ui/popover/popover_tone_color.h"

#include "session/dive_mode.h"
#include "ui/common/mode_accent.h"
#include "ui/common/theme.h"

namespace halvane {

QColor toneColor(PopoverTone tone, const DiveMode &mode, const QWidget *widget) {
    switch (tone) {
    case PopoverTone::modeAccent:
        return modeAccentColor(mode, widget);
    case PopoverTone::cyan:
        return theme::cyan(widget);
    case PopoverTone::blue:
        return theme::blue(widget);
    case PopoverTone::green:
        return theme::green(widget);
    case PopoverTone::orange:
        return theme::orange(widget);
    case PopoverTone::yellow:
        return theme::yellow(widget);
    case PopoverTone::red:
        return theme::red(widget);
    case PopoverTone::purple:
        return theme::purple(widget);
    case PopoverTone::gray:
        return theme::gray(widget);
    case PopoverTone::secondary:
        return theme::secondary(widget);
    }
    // A value outside the enumerators reaches this line and falls back to the secondary colour.
    return theme::secondary(widget);
}

} // namespace halvane

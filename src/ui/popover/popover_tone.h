#pragma once

namespace halvane {

// The colours that carry meaning on the popover's screens, named by role so the rules stay free of widgets; the
// screens turn them into the theme's colours.
enum class PopoverTone {
    modeAccent, // the mode accent colour of the dive mode in question
    cyan,
    blue,
    green,
    orange,
    yellow,
    red,
    purple,
    gray,
    secondary,
};

} // namespace halvane

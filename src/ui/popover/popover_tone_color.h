#pragma once

#include "ui/popover/popover_tone.h"

#include <QColor>

class QWidget;

namespace halvane {

struct DiveMode;

// The theme's colour for a tone, in the widget's appearance; `mode` gives the mode accent colour.
QColor toneColor(PopoverTone tone, const DiveMode &mode, const QWidget *widget);

} // namespace halvane

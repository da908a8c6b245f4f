#include "ui/common/mode_accent.h"

#include "ui/common/theme.h"

namespace halvane {

QColor modeAccentColor(const DiveMode &mode, const QWidget *widget) {
    if (mode.isCustom)
        return theme::withAlpha(theme::purple(widget), 0.7);
    switch (mode.depth) {
    case DepthLevel::surface:
        return theme::withAlpha(theme::cyan(widget), 0.6);
    case DepthLevel::shallow:
        return theme::withAlpha(theme::blue(widget), 0.7);
    case DepthLevel::abyss:
        return theme::withAlpha(theme::indigo(widget), 0.8);
    }
    return theme::withAlpha(theme::cyan(widget), 0.6);
}

} // namespace halvane

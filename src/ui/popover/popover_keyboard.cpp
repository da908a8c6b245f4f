/*
 * Decides which windows close the popover, and keeps the window to hand the keyboard back to
 * between opened and closed.
 */
#include "ui/popover/popover_keyboard.h"

#include <utility>

namespace halvane {

bool PopoverKeyboard::closesPopover(const Window &window) {
    if (window.ownedByPopover || window.showsWithoutActivating || window.flags.testFlag(Qt::WindowDoesNotAcceptFocus) ||
        window.flags.testFlag(Qt::BypassWindowManagerHint))
        return false;
    // Only these top-level types close it; a Popup or a ToolTip, for instance, returns false.
    switch (static_cast<Qt::WindowType>(int(window.flags & Qt::WindowType_Mask))) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

void PopoverKeyboard::opened(quintptr previous, quintptr popover) {
    // Storing 0 when the popover itself was active means nothing is handed back.
    m_previous = previous == popover ? 0 : previous;
}

quintptr PopoverKeyboard::closed(Close how) {
    // The stored window is always forgotten; only Escape returns it.
    const quintptr previous = std::exchange(m_previous, 0);
    return how == Close::escape ? previous : 0;
}

} // namespace halvane

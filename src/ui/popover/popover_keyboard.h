#pragma once

#include "ui/common/keyboard_hand_back.h"

#include <QtGlobal>

namespace halvane {

// Who holds the keyboard around the popover, without widgets. An open popover holds the keyboard (a popup grabs it,
// whatever the window manager says is focused), so another window of this program that comes forward to be used
// closes it first; and the popover closed by Escape gives the keyboard back to the window that had it when the
// popover opened, this program's or another's (KeyboardHandBack).
class PopoverKeyboard : public KeyboardHandBack {
public:
    // A top-level window of this program that is shown or raised while the popover is open.
    struct Window {
        Qt::WindowFlags flags;
        // Shown without taking the keyboard (the floating timer).
        bool showsWithoutActivating = false;
        // The popover itself, or a window that belongs to it.
        bool ownedByPopover = false;
    };
    // Whether that window comes to be typed into: a window, a dialog or a panel that accepts focus; not a menu, a
    // tool tip, a window shown without activating or one the window manager never sees (the tray icon's own).
    static bool closesPopover(const Window &window) {
        if (window.ownedByPopover || window.showsWithoutActivating ||
            window.flags.testFlag(Qt::WindowDoesNotAcceptFocus) || window.flags.testFlag(Qt::BypassWindowManagerHint))
            return false;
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
};

} // namespace halvane

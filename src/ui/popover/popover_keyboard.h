#pragma once

#include <QtGlobal>

#include <utility>

namespace halvane {

// Who holds the keyboard around the popover, without widgets. An open popover holds the keyboard (a popup grabs it,
// whatever the window manager says is focused), so another window of this program that comes forward to be used
// closes it first; and the popover closed by Escape gives the keyboard back to the window that had it when the
// popover opened, this program's or another's.
class PopoverKeyboard {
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

    enum class Close { escape, other };
    // `previous`: the window that had the keyboard then (0: none known); `popover`: the popover's own window.
    void opened(quintptr previous, quintptr popover) { m_previous = previous == popover ? 0 : previous; }
    // The window to give the keyboard back to, 0 for none: closed by Escape, the one from before; closed any other
    // way (an outside click, another window coming forward), the window manager or that window decides.
    quintptr closed(Close how) {
        const quintptr previous = std::exchange(m_previous, 0);
        return how == Close::escape ? previous : 0;
    }

private:
    quintptr m_previous = 0;
};

} // namespace halvane

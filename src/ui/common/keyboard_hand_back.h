#pragma once

#include <QtGlobal>

#include <utility>

namespace halvane {

// Who had the keyboard before a window of ours that takes it at once (the tray popover, the quick start panel), without
// widgets: closed by the user's own key (Escape, or its close button), that window gives the keyboard back to the
// window that had it when it opened, this program's or another's, rather than to whichever window the window manager
// picks; closed any other way (an outside click, another window coming forward, a dive started), the window manager
// or that window decides.
class KeyboardHandBack {
public:
    enum class Close { escape, other };
    // `previous`: the window that had the keyboard then (0: none known); `own`: the opening window's own.
    void opened(quintptr previous, quintptr own) { m_previous = previous == own ? 0 : previous; }
    // The window to give the keyboard back to, 0 for none. Only once per opening.
    quintptr closed(Close how) {
        const quintptr previous = std::exchange(m_previous, 0);
        return how == Close::escape ? previous : 0;
    }

private:
    quintptr m_previous = 0;
};

} // namespace halvane

#include "platform/linux/x11_display.h"

#include <xcb/xcb.h>

namespace halvane {

xcb_connection_t *X11Display::connect(const QByteArray &displayName) {
    const QByteArray display = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (display.isEmpty())
        return nullptr;
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return c;
}

} // namespace halvane

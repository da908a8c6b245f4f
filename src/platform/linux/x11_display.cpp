#include "platform/linux/x11_display.h"

#include <QGuiApplication>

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

bool X11Display::answers(const QByteArray &displayName) {
    if (displayName.isEmpty())
        return false;
    xcb_connection_t *c = connect(displayName);
    if (c)
        xcb_disconnect(c);
    return c != nullptr;
}

xcb_connection_t *X11Display::applicationConnection() {
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace halvane

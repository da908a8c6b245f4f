#pragma once

#include <QByteArray>

struct xcb_connection_t;

namespace halvane {

// Opening a connection of our own to an X server, or reaching the one the application's windows are on.
class X11Display {
public:
    // To `displayName`, or to $DISPLAY when it is empty; null when there is no such server.
    static xcb_connection_t *connect(const QByteArray &displayName);
    // Whether the X server at `displayName` lets this process in (a connection opened and closed again).
    static bool answers(const QByteArray &displayName);
    // The connection Qt holds for the application's windows; null off X11 (offscreen included, where the interface
    // may exist without a connection).
    static xcb_connection_t *applicationConnection();
};

} // namespace halvane

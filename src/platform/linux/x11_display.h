#pragma once

#include <QByteArray>

struct xcb_connection_t;

namespace halvane {

// Opening a connection of our own to an X server.
class X11Display {
public:
    // To `displayName`, or to $DISPLAY when it is empty; null when there is no such server.
    static xcb_connection_t *connect(const QByteArray &displayName);
};

} // namespace halvane

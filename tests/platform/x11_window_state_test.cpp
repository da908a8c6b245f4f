// The compositor question on a private Xvfb server, through an own xcb connection.
#include "platform/linux/x11_display.h"
#include "platform/linux/x11_window_state.h"
#include "support/xvfb_server.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace halvane;

// A null connection is answered false without touching any server.
TEST(X11WindowState, CompositorRunsOnlyWhileItsSelectionHasAnOwner) {
    EXPECT_FALSE(X11WindowState::compositorRunning(nullptr, 0));
    test::XvfbServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << server.why().toStdString();
    xcb_connection_t *connection = X11Display::connect(server.display());
    ASSERT_NE(connection, nullptr);
    // A fresh Xvfb has no owner for screen 0's compositor selection.
    EXPECT_FALSE(X11WindowState::compositorRunning(connection, 0));

    // Claim the selection the way a compositing manager does.
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // This 1×1 input-only window exists only to own the selection, and destroying it at 222
    // releases the selection.
    const xcb_window_t owner = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // The selection name ends in the screen number, so screen 1 looks for a different selection
    // that nobody owns.
    const char *name = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_set_selection_owner(connection, owner, atom->atom, XCB_CURRENT_TIME);
    // Flushing sends the queued requests to the server before compositorRunning asks who owns the
    // selection.
    xcb_flush(connection);
    EXPECT_TRUE(X11WindowState::compositorRunning(connection, 0));
    EXPECT_FALSE(X11WindowState::compositorRunning(connection, 1)); // another screen's selection is free

    xcb_destroy_window(connection, owner);
    xcb_flush(connection);
    EXPECT_FALSE(X11WindowState::compositorRunning(connection, 0));
    // xcb allocates the reply with malloc, so it is released with free.
    std::free(atom);
    xcb_disconnect(connection);
}

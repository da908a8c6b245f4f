#include "ui/popover/popover_keyboard.h"

#include <gtest/gtest.h>

using namespace halvane;

// A window of the program that comes forward to be typed into closes the open popover, which would keep its keys;
// a menu, a tool tip, the floating timer or a window of the popover's own leave it open.
TEST(PopoverKeyboard, AWindowThatTakesTheKeyboardClosesThePopover) {
    using Window = PopoverKeyboard::Window;
    struct Case {
        const char *what;
        Window window;
        bool closes;
    };
    const QList<Case> cases = {
        {"the main window or Settings", {Qt::Window}, true},
        {"a dialog", {Qt::Dialog}, true},
        {"the quick start panel", {Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint}, true},
        {"the task list", {Qt::Tool | Qt::FramelessWindowHint}, true},
        {"a menu", {Qt::Popup}, false},
        {"a tool tip", {Qt::ToolTip}, false},
        {"a splash", {Qt::SplashScreen}, false},
        {"the floating timer", {Qt::Tool | Qt::WindowDoesNotAcceptFocus, true}, false},
        {"shown without activating only", {Qt::Tool, true}, false},
        {"refusing focus only", {Qt::Window | Qt::WindowDoesNotAcceptFocus}, false},
        {"the popover's own dialog", {Qt::Dialog, false, true}, false},
        {"the tray icon's window", {Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PopoverKeyboard::closesPopover(c.window), c.closes) << c.what;
}

// Escape gives the keyboard back to the window that had it when the popover opened; any other close gives it to no
// one (the click or the window coming forward decides), and an opening remembers only its own window before.
TEST(PopoverKeyboard, EscapeGivesTheKeyboardBackToTheWindowFromBefore) {
    PopoverKeyboard keyboard;
    const quintptr settings = 0x2a00003, terminal = 0x1600007, popover = 0x2a00010;
    keyboard.opened(settings, popover);
    EXPECT_EQ(keyboard.closed(PopoverKeyboard::Close::escape), settings);
    EXPECT_EQ(keyboard.closed(PopoverKeyboard::Close::escape), 0u) << "given back once";

    keyboard.opened(terminal, popover);
    EXPECT_EQ(keyboard.closed(PopoverKeyboard::Close::other), 0u);
    EXPECT_EQ(keyboard.closed(PopoverKeyboard::Close::escape), 0u) << "forgotten with that close";

    keyboard.opened(0, popover); // nothing was active
    EXPECT_EQ(keyboard.closed(PopoverKeyboard::Close::escape), 0u);
    keyboard.opened(popover, popover); // the window manager still names the popover itself
    EXPECT_EQ(keyboard.closed(PopoverKeyboard::Close::escape), 0u);
}

#pragma once

#include "platform/global_hotkey.h"

#include <QByteArray>

#include <cstdint>

class QSocketNotifier;
struct xcb_connection_t;
struct _XCBKeySymbols;

namespace halvane {

// The hotkey on X11: a passive grab of exactly the configured key and modifiers on the root window (with the Caps
// and Num Lock variants), on a connection of its own, so it works whatever Qt platform plugin draws the windows.
// Only presses of that one combination ever arrive; the grab takes them, as global shortcuts on X11 do. The local
// monitor is an application event filter that sees key presses in this program's own windows and passes them on.
class X11GlobalHotkey final : public GlobalHotkey {
    Q_OBJECT
public:
    explicit X11GlobalHotkey(QByteArray displayName = {}, QObject *parent = nullptr);
    ~X11GlobalHotkey() override;

    bool grab(const KeyChord &chord) override;
    void ungrab() override;
    bool installLocalMonitor() override;
    void removeLocalMonitor() override;

    // The X keysym of a Qt key of the hotkey model (letters, arrows, space); 0 for others.
    static uint32_t keysymFor(int qtKey);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool connect();
    void readEvents();
    uint16_t maskFor(uint32_t keysym);

    QByteArray m_displayName;
    xcb_connection_t *m_connection = nullptr;
    _XCBKeySymbols *m_symbols = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    bool m_grabbed = false;
    KeyChord m_chord;
    uint8_t m_keycode = 0;
    uint16_t m_modifiers = 0;
    uint16_t m_lockMask = 0;
    bool m_localInstalled = false;
};

} // namespace halvane

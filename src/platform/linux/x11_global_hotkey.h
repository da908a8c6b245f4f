#pragma once

#include "platform/global_hotkey.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

class QSocketNotifier;
struct xcb_connection_t;
struct xcb_get_modifier_mapping_reply_t;
struct _XCBKeySymbols;

namespace halvane {

// The hotkey on X11: a passive grab of the configured key and modifiers on the root window, on a connection of its
// own, so it works whatever Qt platform plugin draws the windows. Further modifiers held with the combination (Super,
// Control, ...) and the Caps and Num Lock states do not stop it: their variants are grabbed too. Only presses of the
// key with at least the configured modifiers ever arrive; the grab takes them, as global shortcuts on X11 do, from
// whatever window has the keyboard, this program's own included. The local monitor is an application event filter
// that sees key presses in this program's own windows and passes them on, unless the receiver claims one.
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
    uint16_t maskFor(uint32_t keysym, const xcb_get_modifier_mapping_reply_t *map);
    Qt::KeyboardModifiers modifiersOf(uint16_t state) const;
    // A grabbed press, with the modifier state it came with.
    void deliver(uint16_t state);

    QByteArray m_displayName;
    xcb_connection_t *m_connection = nullptr;
    _XCBKeySymbols *m_symbols = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    bool m_grabbed = false;
    KeyChord m_chord;
    uint8_t m_keycode = 0;
    uint16_t m_modifiers = 0;
    uint16_t m_lockMask = 0;
    uint16_t m_altMask = 0;
    uint16_t m_superMask = 0;
    QList<uint16_t> m_grabbedMasks;
    bool m_localInstalled = false;
};

} // namespace halvane

/*
 * Grabs one key chord on the root window of an X server over a connection the object opens itself,
 * and turns the grabbed presses into keyPressed signals. grab() looks up the key's keycode and,
 * from the server's modifier mapping, the bits that carry Alt, Super and Num Lock. It then grabs
 * the chord under every combination of the modifiers the chord leaves free and of the lock states,
 * and ungrab() releases exactly the masks that were granted. A socket notifier on the connection's
 * descriptor runs readEvents(), which keeps presses whose keycode and required modifiers match.
 * Separately, an application event filter reports presses inside this program's own windows.
 */
#include "platform/linux/x11_global_hotkey.h"

#include "platform/linux/x11_display.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <utility>

namespace halvane {

namespace {

// Keysyms of the modifier keys looked up in the server's modifier mapping, to find which modifier
// bit carries each.
constexpr uint32_t XK_Num_Lock = 0xff7f;
constexpr uint32_t XK_Alt_L = 0xffe9;
constexpr uint32_t XK_Super_L = 0xffeb;

// The root window of the connection's first screen, where the grabs are placed.
xcb_window_t rootOf(xcb_connection_t *c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

} // namespace

X11GlobalHotkey::X11GlobalHotkey(QByteArray displayName, QObject *parent)
    : GlobalHotkey(parent), m_displayName(std::move(displayName)) {}

// The grabs are released before disconnecting, since ungrab() sends its requests over the
// connection; the notifier watching the connection's socket is deleted before the connection is
// closed.
X11GlobalHotkey::~X11GlobalHotkey() {
    removeLocalMonitor();
    ungrab();
    delete m_notifier;
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Letters map by their offset from Qt::Key_A: Qt::Key_C gives 0x61 + 2 = 0x63. A key outside
// letters, space and arrows gives 0, which grab() refuses.
uint32_t X11GlobalHotkey::keysymFor(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 0x61 + static_cast<uint32_t>(qtKey - Qt::Key_A); // lower-case letter keysyms
    switch (qtKey) {
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    default:
        return 0;
    }
}

// Reuses a connection that has no error. Otherwise it opens the new one first, so a failed attempt
// leaves the old state in place, then frees the old key symbols, notifier and connection and binds
// a fresh notifier to the new socket.
bool X11GlobalHotkey::connect() {
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    xcb_connection_t *c = X11Display::connect(m_displayName);
    if (!c)
        return false;
    delete m_notifier;
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = c;
    m_symbols = xcb_key_symbols_alloc(c);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, &X11GlobalHotkey::readEvents);
    return true;
}

// The modifier bit (Mod1..Mod5) that carries a modifier key, from the server's modifier mapping.
uint16_t X11GlobalHotkey::maskFor(uint32_t keysym, const xcb_get_modifier_mapping_reply_t *map) {
    // Without a mapping reply, grab() falls back to a fixed modifier bit.
    if (!map)
        return 0;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    if (!codes)
        return 0;
    uint16_t mask = 0;
    const xcb_keycode_t *keys = xcb_get_modifier_mapping_keycodes(map);
    // The mapping holds eight rows of keycodes_per_modifier keycodes each, so row mod gives bit 1
    // << mod; the loops stop at the first row that holds any keycode of the keysym.
    const int perMod = map->keycodes_per_modifier;
    for (int mod = 0; mod < 8 && !mask; ++mod)
        for (int k = 0; k < perMod && !mask; ++k)
            for (const xcb_keycode_t *c = codes; *c != XCB_NO_SYMBOL; ++c)
                if (keys[mod * perMod + k] == *c)
                    mask = static_cast<uint16_t>(1u << mod);
    std::free(codes);
    return mask;
}

bool X11GlobalHotkey::grab(const KeyChord &chord) {
    // Any earlier grab is released first, so a failed grab leaves no chord active.
    ungrab();
    const uint32_t keysym = keysymFor(chord.key);
    if (keysym == 0 || !connect())
        return false;
    // Asked before the key codes, so both answers come in one round trip. One modifier mapping serves the three
    // modifier keys looked up in it.
    const xcb_get_modifier_mapping_cookie_t mapCookie = xcb_get_modifier_mapping(m_connection);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        std::free(codes);
        xcb_discard_reply(m_connection, mapCookie.sequence);
        Log::line(QStringLiteral("⚠️ Hotkey key has no key code on this keyboard"));
        return false;
    }
    // Only the first keycode that produces the keysym is grabbed.
    m_keycode = codes[0];
    std::free(codes);

    xcb_get_modifier_mapping_reply_t *map = xcb_get_modifier_mapping_reply(m_connection, mapCookie, nullptr);
    m_altMask = maskFor(XK_Alt_L, map);
    // Falls back to Mod1 for Alt and Mod4 for Super when the mapping lists no key for them.
    if (!m_altMask)
        m_altMask = XCB_MOD_MASK_1;
    m_superMask = maskFor(XK_Super_L, map);
    if (!m_superMask)
        m_superMask = XCB_MOD_MASK_4;
    uint16_t mods = 0;
    if (chord.modifiers & Qt::ShiftModifier)
        mods |= XCB_MOD_MASK_SHIFT;
    if (chord.modifiers & Qt::ControlModifier)
        mods |= XCB_MOD_MASK_CONTROL;
    if (chord.modifiers & Qt::AltModifier)
        mods |= m_altMask;
    if (chord.modifiers & Qt::MetaModifier)
        mods |= m_superMask;
    m_modifiers = mods;
    const uint16_t numLock = maskFor(XK_Num_Lock, map);
    std::free(map);
    // The lock bits are kept out of the free modifiers below and added separately; Num Lock's bit
    // is 0 when no modifier carries it.
    m_lockMask = static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numLock);

    // Every combination of the modifiers the shortcut leaves free, each with Caps and Num Lock on and off; the one
    // without further modifiers first, as it decides whether the shortcut is ours at all.
    constexpr uint16_t allModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 |
                                      XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
    const auto freeModifiers = static_cast<uint16_t>(allModifiers & ~mods & ~m_lockMask);
    QList<uint16_t> masks;
    qsizetype withoutFurther = 0;
    // The step (further - free) & free walks every subset of the free bits in increasing order and
    // ends at all of them: free bits 0b101 yield 0, 0b001, 0b100, 0b101. With no free bits the
    // loop runs once.
    for (uint16_t further = 0;; further = static_cast<uint16_t>((further - freeModifiers) & freeModifiers)) {
        for (uint16_t lock :
             {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock, static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numLock)}) {
            const auto mask = static_cast<uint16_t>(mods | further | lock);
            // Duplicates arise when Num Lock has no bit, which makes the lock list {0, Lock, 0,
            // Lock}; each mask is grabbed only once.
            if (!masks.contains(mask))
                masks.append(mask);
        }
        if (further == 0)
            withoutFurther = masks.size();
        if (further == freeModifiers)
            break;
    }

    const xcb_window_t root = rootOf(m_connection);
    QList<xcb_void_cookie_t> cookies;
    cookies.reserve(masks.size());
    for (uint16_t mask : std::as_const(masks))
        cookies.append(
            xcb_grab_key_checked(m_connection, 1, root, mask, m_keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    m_grabbedMasks.clear();
    int heldElsewhere = 0;
    uint8_t refusal = 0;
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookies.at(i))) {
            // 10 (BadAccess): another program holds this combination.
            if (i < withoutFurther && !refusal)
                refusal = error->error_code;
            ++heldElsewhere;
            std::free(error);
        } else {
            m_grabbedMasks.append(masks.at(i));
        }
    }
    if (refusal) {
        Log::line(QStringLiteral("⚠️ Could not grab the hotkey (X error %1)").arg(refusal));
        // The masks that were granted are released, so a refused grab holds nothing.
        for (uint16_t mask : std::as_const(m_grabbedMasks))
            xcb_ungrab_key(m_connection, m_keycode, root, mask);
        m_grabbedMasks.clear();
        xcb_flush(m_connection);
        return false;
    }
    if (heldElsewhere > 0)
        Log::line(QStringLiteral("⚠️ Another program holds the hotkey with some further modifiers (%1 of %2 "
                                 "combinations)")
                      .arg(heldElsewhere)
                      .arg(masks.size()));
    xcb_flush(m_connection);
    m_chord = chord;
    // m_chord and m_grabbed are set only on success, and readEvents() and deliver() rely on them.
    m_grabbed = true;
    return true;
}

void X11GlobalHotkey::ungrab() {
    if (!m_grabbed)
        return;
    m_grabbed = false;
    // The state is reset even when the connection is gone, where there is no server left to
    // release anything on.
    const QList<uint16_t> masks = std::exchange(m_grabbedMasks, {});
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    const xcb_window_t root = rootOf(m_connection);
    for (uint16_t mask : masks)
        xcb_ungrab_key(m_connection, m_keycode, root, mask);
    xcb_flush(m_connection);
}

void X11GlobalHotkey::readEvents() {
    if (!m_connection)
        return;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The high bit marks events sent by another client; masking it off lets such events count
        // as presses too.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
            // Further modifiers held with the shortcut do not matter; they are reported as they were.
            if (m_grabbed && key->detail == m_keycode && (key->state & m_modifiers) == m_modifiers)
                deliver(key->state);
        }
        // Every polled event is freed, whether it is a key press or not.
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        Log::line(QStringLiteral("⚠️ Lost the connection to the X server; the hotkey is off"));
        // Disabling the notifier stops it firing on the dead socket; the next grab() opens a new
        // connection through connect().
        m_notifier->setEnabled(false);
        m_grabbed = false;
    }
}

void X11GlobalHotkey::deliver(uint16_t state) {
    // Also while one of our own windows has the keyboard: the grab took the press from it, and it types nothing there.
    Q_EMIT keyPressed(m_chord.key, modifiersOf(state));
}

// Alt and Super are read through the bits found at grab time, so a server that puts Alt on another
// modifier bit still reports Qt::AltModifier.
Qt::KeyboardModifiers X11GlobalHotkey::modifiersOf(uint16_t state) const {
    Qt::KeyboardModifiers modifiers;
    if (state & XCB_MOD_MASK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (state & m_altMask)
        modifiers |= Qt::AltModifier;
    if (state & m_superMask)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

bool X11GlobalHotkey::installLocalMonitor() {
    // Repeated calls return true without installing the filter again; the result is false only
    // when there is no application instance.
    if (m_localInstalled || !QCoreApplication::instance())
        return m_localInstalled;
    QCoreApplication::instance()->installEventFilter(this);
    m_localInstalled = true;
    return true;
}

void X11GlobalHotkey::removeLocalMonitor() {
    if (!m_localInstalled)
        return;
    // The application may already be gone during teardown; the flag is cleared either way.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_localInstalled = false;
}

bool X11GlobalHotkey::eventFilter(QObject *watched, QEvent *event) {
    // Each key press reaches its top-level window once before it goes down to widgets: count it there.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The shortcut goes no further: it types nothing into the focused field.
        return reportLocalPress(key->key(), key->modifiers() & ~Qt::KeypadModifier);
    }
    // Every other event passes through to its receiver.
    return false;
}

} // namespace halvane

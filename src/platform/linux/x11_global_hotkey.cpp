#include "platform/linux/x11_global_hotkey.h"

#include "platform/linux/x11_display.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace halvane {

namespace {

constexpr uint32_t XK_Num_Lock = 0xff7f;
constexpr uint32_t XK_Alt_L = 0xffe9;
constexpr uint32_t XK_Super_L = 0xffeb;

xcb_window_t rootOf(xcb_connection_t *c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

} // namespace

X11GlobalHotkey::X11GlobalHotkey(QByteArray displayName, QObject *parent)
    : GlobalHotkey(parent), m_displayName(std::move(displayName)) {}

X11GlobalHotkey::~X11GlobalHotkey() {
    removeLocalMonitor();
    ungrab();
    delete m_notifier;
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
    if (m_connection)
        xcb_disconnect(m_connection);
}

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
uint16_t X11GlobalHotkey::maskFor(uint32_t keysym) {
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    if (!codes)
        return 0;
    uint16_t mask = 0;
    xcb_get_modifier_mapping_reply_t *map =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (map) {
        const xcb_keycode_t *keys = xcb_get_modifier_mapping_keycodes(map);
        const int perMod = map->keycodes_per_modifier;
        for (int mod = 0; mod < 8 && !mask; ++mod)
            for (int k = 0; k < perMod && !mask; ++k)
                for (const xcb_keycode_t *c = codes; *c != XCB_NO_SYMBOL; ++c)
                    if (keys[mod * perMod + k] == *c)
                        mask = static_cast<uint16_t>(1u << mod);
        std::free(map);
    }
    std::free(codes);
    return mask;
}

bool X11GlobalHotkey::grab(const KeyChord &chord) {
    ungrab();
    const uint32_t keysym = keysymFor(chord.key);
    if (keysym == 0 || !connect())
        return false;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        std::free(codes);
        Log::line(QStringLiteral("⚠️ Hotkey key has no key code on this keyboard"));
        return false;
    }
    m_keycode = codes[0];
    std::free(codes);

    uint16_t mods = 0;
    if (chord.modifiers & Qt::ShiftModifier)
        mods |= XCB_MOD_MASK_SHIFT;
    if (chord.modifiers & Qt::ControlModifier)
        mods |= XCB_MOD_MASK_CONTROL;
    if (chord.modifiers & Qt::AltModifier) {
        const uint16_t alt = maskFor(XK_Alt_L);
        mods |= alt ? alt : uint16_t(XCB_MOD_MASK_1);
    }
    if (chord.modifiers & Qt::MetaModifier) {
        const uint16_t super = maskFor(XK_Super_L);
        mods |= super ? super : uint16_t(XCB_MOD_MASK_4);
    }
    m_modifiers = mods;
    m_lockMask = static_cast<uint16_t>(XCB_MOD_MASK_LOCK | maskFor(XK_Num_Lock));

    const xcb_window_t root = rootOf(m_connection);
    const uint16_t numLock = static_cast<uint16_t>(m_lockMask & ~XCB_MOD_MASK_LOCK);
    const uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, numLock, static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
    for (uint16_t extra : variants) {
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, root, static_cast<uint16_t>(mods | extra), m_keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            // 10 (BadAccess): another program holds this combination.
            Log::line(QStringLiteral("⚠️ Could not grab the hotkey (X error %1)").arg(error->error_code));
            std::free(error);
            xcb_ungrab_key(m_connection, m_keycode, root, XCB_MOD_MASK_ANY);
            xcb_flush(m_connection);
            return false;
        }
    }
    xcb_flush(m_connection);
    m_chord = chord;
    m_grabbed = true;
    return true;
}

void X11GlobalHotkey::ungrab() {
    if (!m_grabbed)
        return;
    m_grabbed = false;
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    const xcb_window_t root = rootOf(m_connection);
    const uint16_t numLock = static_cast<uint16_t>(m_lockMask & ~XCB_MOD_MASK_LOCK);
    for (uint16_t extra : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock, uint16_t(XCB_MOD_MASK_LOCK | numLock)})
        xcb_ungrab_key(m_connection, m_keycode, root, static_cast<uint16_t>(m_modifiers | extra));
    xcb_flush(m_connection);
}

void X11GlobalHotkey::readEvents() {
    if (!m_connection)
        return;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
            if (m_grabbed && key->detail == m_keycode && (key->state & ~m_lockMask & 0xff) == m_modifiers)
                Q_EMIT keyPressed(m_chord.key, m_chord.modifiers);
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        Log::line(QStringLiteral("⚠️ Lost the connection to the X server; the hotkey is off"));
        m_notifier->setEnabled(false);
        m_grabbed = false;
    }
}

bool X11GlobalHotkey::installLocalMonitor() {
    if (m_localInstalled || !QCoreApplication::instance())
        return m_localInstalled;
    QCoreApplication::instance()->installEventFilter(this);
    m_localInstalled = true;
    return true;
}

void X11GlobalHotkey::removeLocalMonitor() {
    if (!m_localInstalled)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_localInstalled = false;
}

bool X11GlobalHotkey::eventFilter(QObject *watched, QEvent *event) {
    // Each key press reaches its top-level window once before it goes down to widgets: count it there.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        Q_EMIT keyPressed(key->key(), key->modifiers() & ~Qt::KeypadModifier);
    }
    return false;
}

} // namespace halvane

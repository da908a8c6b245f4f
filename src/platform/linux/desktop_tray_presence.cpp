/*
 * Tracks whether a tray icon would be visible, from two separate sources whose latest answers sit
 * in m_statusNotifierHost and m_xembedTray. The first is a D-Bus property query to the
 * status-notifier watcher, asked again on each owner change or host signal. The second is the
 * owner of the XEmbed tray selection, watched on a private XCB connection whose XFixes
 * notifications arrive through a socket notifier. The constructor waits for the first bus answer
 * and fixes m_kind from it. After that, every answer goes through update, which recomputes isShown
 * for that kind and emits shownChanged only when it flips.
 */
#include "platform/linux/desktop_tray_presence.h"

#include "platform/log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <optional>

namespace halvane {

namespace {

// The one-second limit bounds how long the constructor blocks in waitForFinished; a timed-out call
// yields an error reply, which hostRegistered reads as no host.
constexpr int statusNotifierTimeoutMs = 1000;

// Builds a Properties.Get call for IsStatusNotifierHostRegistered; the reply carries the boolean
// wrapped in a variant.
QDBusMessage hostQuestion() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(DesktopTrayPresence::watcherService, DesktopTrayPresence::watcherPath,
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << DesktopTrayPresence::watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // Asking must not start a watcher that is not running.
    call.setAutoStartService(false);
    return call;
}

// False for an error or timeout reply, an empty argument list, or a value that does not convert to
// true.
bool hostRegistered(const QDBusMessage &reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

} // namespace

const QString DesktopTrayPresence::watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString DesktopTrayPresence::watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString DesktopTrayPresence::watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

DesktopTrayPresence::DesktopTrayPresence(QDBusConnection bus, QByteArray display, QObject *parent)
    : TrayPresence(parent), m_bus(std::move(bus)) {
    std::optional<QDBusPendingCall> hostAnswer;
    if (m_bus.isConnected()) {
        m_watcher = new QDBusServiceWatcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &DesktopTrayPresence::onHostsChanged);
        for (const char *signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            m_bus.connect(watcherService, watcherPath, watcherInterface, QLatin1String(signal), this,
                          SLOT(onHostsChanged()));
        ++m_asks;
        hostAnswer = m_bus.asyncCall(hostQuestion(), statusNotifierTimeoutMs);
    }
    // The X server is asked while the bus answers.
    if (!display.isEmpty())
        openDisplay(display);
    if (hostAnswer) {
        // Blocks until the reply or the one-second timeout, so m_kind is decided from a real
        // answer before any tray icon exists.
        hostAnswer->waitForFinished();
        m_statusNotifierHost = hostRegistered(hostAnswer->reply());
    }
    // Chosen once here and never changed; later answers change only whether that kind has a host.
    m_kind = m_statusNotifierHost ? Kind::statusNotifier : Kind::xembed;
    // Seeds m_shown so that update emits only on a real change from this starting value.
    m_shown = isShown();
}

// m_notifier wraps the connection's socket, so it is deleted before xcb_disconnect closes that
// descriptor.
DesktopTrayPresence::~DesktopTrayPresence() {
    delete m_notifier;
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool DesktopTrayPresence::isShown() const {
    return m_kind == Kind::statusNotifier ? m_statusNotifierHost : m_xembedTray;
}

void DesktopTrayPresence::askStatusNotifierHost() {
    // Each ask gets a number, and only the answer to the newest one is applied, so a slow earlier
    // reply cannot overwrite a newer one: with asks 3 and 4 in flight, the reply to 3 sees m_asks
    // == 4 and is dropped.
    const quint64 ask = ++m_asks;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(hostQuestion(), statusNotifierTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ask](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (ask != m_asks)
            return; // a later change asked again
        // The X side is kept as it is; only the host flag comes from the bus.
        update(hostRegistered(call->reply()), m_xembedTray);
    });
}

void DesktopTrayPresence::onHostsChanged() {
    askStatusNotifierHost();
}

void DesktopTrayPresence::openDisplay(const QByteArray &display) {
    // xcb_connect writes here the screen number the display string names, e.g. 1 for ":0.1".
    int screen = 0;
    xcb_connection_t *c = xcb_connect(display.constData(), &screen);
    // xcb_connect returns a connection object even on failure, and that object must still be freed
    // with xcb_disconnect.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    m_connection = c;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the display's screen but never past the last one, so a screen number larger than
    // the server has lands on the last root.
    for (int i = 0; i < screen && roots.rem > 1; ++i)
        xcb_screen_next(&roots);
    const xcb_window_t root = roots.data->root;

    // The questions go out together, each batch answered in one round trip: the selection's atom with XFixes's
    // presence, then the watch with the selection's owner.
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData());
    // Starts the QueryExtension request without waiting, so its reply travels in the same round
    // trip as the atom's.
    xcb_prefetch_extension_data(c, &xcb_xfixes_id);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, atomCookie, nullptr);
    // Without the atom there is no selection to watch: the connection stays open, no notifier is
    // made and m_xembedTray stays false.
    if (!atom)
        return;
    m_selection = atom->atom;
    std::free(atom);

    // Watch first, then ask, so a tray that starts in between is not missed.
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    // Either a null answer or an absent extension leaves m_xfixesEvent at 0, which readXEvents
    // takes as no XFixes events to match.
    const bool watched = xfixes && xfixes->present;
    xcb_xfixes_query_version_cookie_t versionCookie{};
    if (watched) {
        // XFixes expects a client to state its version before its other requests; the reply is
        // only awaited further down, after the owner request is queued.
        versionCookie = xcb_xfixes_query_version(c, 1, 0);
        xcb_xfixes_select_selection_input(c, root, m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        // XFixes event codes count from the extension's first_event; readXEvents adds the
        // SelectionNotify offset to it.
        m_xfixesEvent = xfixes->first_event;
    } else {
        Log::line(
            QStringLiteral("⚠️ The X server offers no XFixes: a tray that comes or goes later is not noticed"));
    }
    const xcb_get_selection_owner_cookie_t ownerCookie = xcb_get_selection_owner(c, m_selection);
    // The version reply is read and discarded; waiting for it here lets it share one round trip
    // with the owner request.
    if (watched)
        std::free(xcb_xfixes_query_version_reply(c, versionCookie, nullptr));
    if (xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(c, ownerCookie, nullptr)) {
        // If the owner reply fails, m_xembedTray keeps its earlier false.
        m_xembedTray = owner->owner != XCB_NONE;
        std::free(owner);
    }
    // Sends anything still buffered before the socket is handed to the notifier.
    xcb_flush(c);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DesktopTrayPresence::readXEvents);
    // Events that came with the replies above wait in the queue, where the notifier does not see them.
    readXEvents();
}

void DesktopTrayPresence::readXEvents() {
    bool tray = m_xembedTray;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The top bit of response_type marks events sent by another client; masking it lets such
        // events match too.
        if (m_xfixesEvent && (event->response_type & 0x7f) == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
            // Events for other selections leave the tray state alone; when one batch holds several
            // notifications for our selection, the last one wins.
            if (notify->selection == m_selection)
                tray = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // The X server went away, and with it every tray on it.
        m_notifier->setEnabled(false);
        tray = false;
    }
    update(m_statusNotifierHost, tray);
}

// Both flags are stored even when the shown state does not change, so hasStatusNotifierHost and
// hasXEmbedTray stay current for the kind Qt did not pick.
void DesktopTrayPresence::update(bool statusNotifierHost, bool xembedTray) {
    m_statusNotifierHost = statusNotifierHost;
    m_xembedTray = xembedTray;
    const bool shown = isShown();
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged(shown);
}

} // namespace halvane

/*
 * Binds the app's one global shortcut through the desktop's GlobalShortcuts portal over D-Bus.
 * grab and ungrab set the wanted chord and call sync, which takes one step at a time:
 * CreateSession, then ListShortcuts, then BindShortcuts. Each answer arrives through a
 * PortalRequest and calls sync again, and m_busy keeps just one request out at a time. The route
 * (pending, bound, declined, unavailable) and the trigger the desktop reports are published
 * through routeChanged. Activated, ShortcutsChanged and Closed count only when they come from the
 * unique name that made the current session. A watcher on the portal's name drops everything when
 * its owner leaves and starts over when one appears.
 */
#include "platform/linux/portal_global_hotkey.h"

#include "platform/linux/xkb_key_name.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QKeyEvent>

namespace halvane {

// One entry of the portal's shortcut lists, a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Written as a structure (s, a{sv}), so a list of them has the a(sa{sv}) signature that
// shortcutsIn checks for.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace halvane

// Lets QVariant::fromValue hold these for the "shortcuts" option; the D-Bus marshalling is
// registered in the constructor.
Q_DECLARE_METATYPE(halvane::PortalShortcut)

namespace halvane {

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Waits for the Response signal of one portal request. It subscribes before the call goes out, at the path the
// portal will use, so an early answer is not missed; an answer counts only from the portal that took the call.
class PortalRequest final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(uint, const QVariantMap &, const QString &)>;

    PortalRequest(QDBusConnection bus, Handler handler, QObject *parent)
        : QObject(parent), m_bus(std::move(bus)), m_handler(std::move(handler)) {}

    void listen(const QString &path) {
        // Listening again at the same path does nothing; a new path drops the old subscription
        // first, so at most one Response match is held.
        if (path == m_path)
            return;
        unlisten();
        m_path = path;
        m_bus.connect(PortalGlobalHotkey::service, m_path, requestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(QDBusMessage)));
    }

    // The call was taken by `portal` (a unique name), whose Request lives at `path`.
    void taken(const QString &portal, const QString &path) {
        if (m_done)
            return;
        m_portal = portal;
        listen(path);
        // An early answer is used only if it came from the unique name that replied to the call
        // and on the path that reply named; otherwise it is discarded and the real one awaited.
        if (m_early && m_early->sender == m_portal && m_early->path == m_path)
            finish(m_early->response, m_early->results);
        m_early.reset();
    }

    void finish(uint response, const QVariantMap &results) {
        if (m_done)
            return;
        m_done = true;
        unlisten();
        // The handler is moved out and deletion is scheduled before the call, so the handler may
        // start the next request at once; m_done makes any later Response a no-op.
        const Handler handler = std::move(m_handler);
        deleteLater();
        handler(response, results, m_portal);
    }

    // Dropped unanswered (its portal went away): the handler is never called.
    void abandon() {
        m_done = true;
        unlisten();
        deleteLater();
    }

public Q_SLOTS:
    void onResponse(const QDBusMessage &message) {
        const QVariantList args = message.arguments();
        if (m_done || args.size() < 2)
            return;
        const uint response = args.at(0).toUInt();
        QVariantMap results;
        // An a{sv} read from the bus arrives wrapped as a QDBusArgument and must be demarshalled;
        // a plain map is taken as is.
        if (args.at(1).userType() == qMetaTypeId<QDBusArgument>())
            results = qdbus_cast<QVariantMap>(args.at(1).value<QDBusArgument>());
        else
            results = args.at(1).toMap();
        if (m_portal.isEmpty()) {
            // Before the call's reply named who took it: kept until then.
            m_early = Early{message.service(), message.path(), response, results};
            return;
        }
        if (message.service() != m_portal)
            return; // another process posing as the portal
        finish(response, results);
    }

private:
    struct Early {
        QString sender;
        QString path;
        uint response = 0;
        QVariantMap results;
    };

    void unlisten() {
        if (!m_path.isEmpty())
            m_bus.disconnect(PortalGlobalHotkey::service, m_path, requestInterface, QStringLiteral("Response"), this,
                             SLOT(onResponse(QDBusMessage)));
        // Clearing the path also makes a later listen() with the old path subscribe again instead
        // of returning early.
        m_path.clear();
    }

    QDBusConnection m_bus;
    Handler m_handler;
    QString m_path;
    QString m_portal;
    std::optional<Early> m_early;
    bool m_done = false;
};

QString sessionPath(const QVariant &value) {
    // Documented as a string, though it names an object path; take either.
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

QList<PortalShortcut> shortcutsIn(const QVariant &value) {
    // Anything other than a D-Bus argument of exactly a(sa{sv}) gives an empty list, which
    // takeBound treats as "not bound".
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return {};
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QStringLiteral("a(sa{sv})"))
        return {};
    return qdbus_cast<QList<PortalShortcut>>(argument);
}

} // namespace

const QString PortalGlobalHotkey::service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalGlobalHotkey::objectPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalGlobalHotkey::interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString PortalGlobalHotkey::shortcutId = QStringLiteral("quick-start");
const QString PortalGlobalHotkey::shortcutDescription = QStringLiteral("Open the Halvane quick start panel");
const QString PortalGlobalHotkey::sessionToken = QStringLiteral("halvane");

PortalGlobalHotkey::PortalGlobalHotkey(QDBusConnection bus, QObject *parent, const QByteArray &currentDesktop)
    : GlobalHotkey(parent), m_bus(bus), m_settingsPlace(settingsPlaceFor(currentDesktop)) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // The signal matches use the well-known service name; each slot checks the sender against
    // m_portalOwner. Without a bus nothing is connected, and grab reports the portal unavailable.
    if (m_bus.isConnected()) {
        m_bus.connect(service, objectPath, interface, QStringLiteral("Activated"), this,
                      SLOT(onActivated(QDBusMessage)));
        m_bus.connect(service, objectPath, interface, QStringLiteral("ShortcutsChanged"), this,
                      SLOT(onShortcutsChanged(QDBusMessage)));
        auto *watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &PortalGlobalHotkey::onPortalOwnerChanged);
    }
}

PortalGlobalHotkey::~PortalGlobalHotkey() {
    removeLocalMonitor();
    // Close is only sent, never awaited, so destruction does not block on the portal.
    if (!m_session.isEmpty())
        closeSession();
}

QString PortalGlobalHotkey::settingsPlaceFor(const QByteArray &currentDesktop) {
    // The name is lowercased and split at ':', so "ubuntu:GNOME" gives ["ubuntu", "gnome"] and the
    // gnome text; the kde entry is checked first.
    const QList<QByteArray> names = currentDesktop.toLower().split(':');
    if (names.contains("kde"))
        return QStringLiteral("KDE's System Settings › Shortcuts");
    if (names.contains("gnome"))
        return QStringLiteral("GNOME's Settings › Keyboard › Keyboard Shortcuts");
    return QStringLiteral("your desktop's keyboard settings");
}

QString PortalGlobalHotkey::triggerFor(const KeyChord &chord) {
    // Modifiers come in the fixed order CTRL, ALT, SHIFT, LOGO before the key's name, so
    // Control+Meta on a key named N gives "CTRL+LOGO+N". A key with no xkb name gives empty, and
    // no preferred trigger is sent.
    const QString key = xkbKeyName(chord.key);
    if (key.isEmpty())
        return {};
    QStringList parts;
    if (chord.modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (chord.modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (chord.modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (chord.modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    parts << key;
    return parts.join(u'+');
}

bool PortalGlobalHotkey::grab(const KeyChord &chord) {
    if (!m_bus.isConnected()) {
        becomeUnavailable(QStringLiteral("no session bus"));
        return false;
    }
    m_wanted = chord;
    // A new recording clears an earlier decline, so the desktop is asked again.
    m_declined = false;
    sync();
    // True even while requests are still out; false only once the portal has been marked
    // unavailable.
    return !m_unavailable;
}

void PortalGlobalHotkey::ungrab() {
    // If a request is out, sync returns early, and the closing happens when its reply calls sync.
    m_wanted.reset();
    sync();
}

// One step towards "a session bound with the wanted chord, or none when nothing is wanted"; answers come back here.
void PortalGlobalHotkey::sync() {
    // While a request is out nothing new starts; every reply handler calls sync again, so the
    // steps resume after it lands.
    if (m_busy || m_unavailable)
        return;
    if (!m_wanted) {
        if (!m_session.isEmpty())
            closeSession();
        return;
    }
    if (m_declined)
        return; // asking again at once would put the desktop's dialog straight back up
    if (!m_session.isEmpty() && m_bound == m_wanted)
        return;
    // A session made for another chord is closed and a new one created, because CreateSession is
    // where the shortcut is first declared.
    if (!m_session.isEmpty())
        closeSession();
    createSession();
}

QVariantMap PortalGlobalHotkey::shortcutOptions() const {
    QVariantMap properties{{QStringLiteral("description"), shortcutDescription}};
    // Dereferences m_wanted; callers reach this only after checking that a chord is wanted.
    const QString trigger = triggerFor(*m_wanted);
    if (!trigger.isEmpty())
        properties.insert(QStringLiteral("preferred_trigger"), trigger);
    return properties;
}

void PortalGlobalHotkey::createSession() {
    m_busy = true;
    // Records which chord this session is for, so the reply can tell whether the wanted chord
    // changed in the meantime.
    m_bound = m_wanted;
    setRoute(Route::desktopPending, {});
    const QList<PortalShortcut> shortcuts{{shortcutId, shortcutOptions()}};
    request(QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), sessionToken},
             {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}},
            [this](uint response, const QVariantMap &results, const QString &portal) {
                m_busy = false;
                const QString session = sessionPath(results.value(QStringLiteral("session_handle")));
                if (response != 0 || session.isEmpty()) {
                    // A failed CreateSession marks the portal unavailable; only a new portal owner
                    // clears that.
                    m_bound.reset();
                    becomeUnavailable(QStringLiteral("the portal opened no session (response %1)").arg(response));
                    return;
                }
                m_session = session;
                m_portalOwner = portal;
                // The Closed match is made per session path; onSessionClosed also checks the
                // sender and path.
                m_bus.connect(service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                              SLOT(onSessionClosed(QDBusMessage)));
                if (!m_wanted || m_bound != m_wanted) {
                    sync(); // switched off or re-recorded meanwhile
                    return;
                }
                // KDE takes the shortcut here and names it in its answer.
                if (!takeBound(results))
                    listShortcuts();
            });
}

// A desktop that keeps shortcuts from earlier launches may hold ours already.
void PortalGlobalHotkey::listShortcuts() {
    m_busy = true;
    // The session is captured so a reply for a session since closed or replaced only calls sync
    // and changes nothing.
    const QString session = m_session;
    request(QStringLiteral("ListShortcuts"), {QVariant::fromValue(QDBusObjectPath(m_session))}, {},
            [this, session](uint response, const QVariantMap &results, const QString &) {
                m_busy = false;
                if (session != m_session || !m_wanted || m_bound != m_wanted) {
                    sync();
                    return;
                }
                if (response == 0 && takeBound(results))
                    return;
                // Not listed, or the listing failed: the shortcut is asked for explicitly, which
                // may show the desktop's dialog.
                bindShortcuts();
            });
}

bool PortalGlobalHotkey::takeBound(const QVariantMap &results) {
    std::optional<QString> bound;
    // The last entry with our id wins; one without a trigger_description still counts as bound,
    // with an empty trigger.
    for (const PortalShortcut &shortcut : shortcutsIn(results.value(QStringLiteral("shortcuts")))) {
        if (shortcut.id == shortcutId)
            bound = shortcut.properties.value(QStringLiteral("trigger_description")).toString();
    }
    if (!bound)
        return false;
    Log::line(QStringLiteral("✅ Desktop shortcut bound: ") +
              Log::printable(bound->isEmpty() ? QStringLiteral("(no trigger reported)") : *bound));
    setRoute(Route::desktopBound, *bound);
    return true;
}

void PortalGlobalHotkey::bindShortcuts() {
    m_busy = true;
    const QList<PortalShortcut> shortcuts{{shortcutId, shortcutOptions()}};
    const QString session = m_session;
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString()}, {},
            [this, session](uint response, const QVariantMap &results, const QString &) {
                m_busy = false;
                if (session != m_session) {
                    sync();
                    return;
                }
                if (response == 0 && takeBound(results)) {
                    sync();
                    return;
                }
                // Cancelled in the desktop's dialog, or left out: the portal is there but holds nothing for us.
                Log::line(QStringLiteral("⚠️ The desktop did not bind the hotkey (response %1)").arg(response));
                // Taken before closeSession, which resets m_bound.
                const bool stillWanted = m_wanted && m_bound == m_wanted;
                closeSession();
                if (!stillWanted) {
                    sync(); // a newer chord came meanwhile: ask for that one
                    return;
                }
                // The decline holds until grab is called again, so sync does not reopen the dialog
                // on its own.
                m_declined = true;
                setRoute(Route::desktopDeclined, {});
            });
}

void PortalGlobalHotkey::closeSession() {
    // The Closed match is removed first, so our own Close does not come back as a desktop-ended
    // session and trigger a rebind.
    m_bus.disconnect(service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed(QDBusMessage)));
    m_bus.send(QDBusMessage::createMethodCall(service, m_session, sessionInterface, QStringLiteral("Close")));
    m_session.clear();
    m_portalOwner.clear();
    m_bound.reset();
    // When nothing is wanted, the route returns to pending; unavailable and declined keep their
    // routes.
    if (!m_wanted && !m_unavailable && !m_declined)
        setRoute(Route::desktopPending, {});
}

void PortalGlobalHotkey::dropSession() {
    // Unlike closeSession, nothing is sent: used when the portal itself ended the session or has
    // gone.
    if (!m_session.isEmpty())
        m_bus.disconnect(service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                         SLOT(onSessionClosed(QDBusMessage)));
    m_session.clear();
    m_portalOwner.clear();
    m_bound.reset();
}

void PortalGlobalHotkey::request(const QString &method, QVariantList arguments, QVariantMap options,
                                 ResponseHandler handler) {
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    // The Request path is predicted from the caller's unique name without its leading ':' and with
    // dots replaced: ":1.42" and token T give .../request/1_42/T.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    // Parented to this, so the owner-change handler can find and abandon it; the watcher is
    // parented to it and goes with it.
    auto *pending = new PortalRequest(m_bus, std::move(handler), this);
    pending->listen(objectPath + QStringLiteral("/request/") + sender + u'/' + token);

    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface, method);
    arguments << options;
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), pending);
    connect(watcher, &QDBusPendingCallWatcher::finished, pending, [pending, method](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            Log::line(QStringLiteral("⚠️ Portal %1 failed: %2").arg(method, Log::printable(reply.error().name())));
            // A failed call reaches the handler as a nonzero response, the same path as a refusal
            // from the portal.
            pending->finish(2, {});
            return;
        }
        // Portals older than handle tokens answer on a path of their own choosing.
        pending->taken(reply.reply().service(), reply.value().path());
    });
}

QString PortalGlobalHotkey::newToken() {
    // The pid and a running counter make each token unique within this process, such as
    // halvane_1234_3.
    return QStringLiteral("halvane_%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_tokens);
}

void PortalGlobalHotkey::setRoute(Route route, const QString &trigger) {
    // Only an actual change emits routeChanged.
    if (m_route == route && m_trigger == trigger)
        return;
    m_route = route;
    m_trigger = trigger;
    Q_EMIT routeChanged();
}

void PortalGlobalHotkey::becomeUnavailable(const QString &why) {
    // Logged only the first time; repeated calls just reassert the state.
    if (!m_unavailable)
        Log::line(QStringLiteral("⚠️ No desktop portal for global shortcuts: ") + why);
    m_unavailable = true;
    m_busy = false;
    setRoute(Route::desktopUnavailable, {});
}

void PortalGlobalHotkey::onPortalOwnerChanged(const QString &, const QString &oldOwner, const QString &newOwner) {
    // A non-empty old owner means the portal that held our session and requests has gone.
    if (!oldOwner.isEmpty()) {
        // The portal we spoke to is gone, and with it our session and any answer still awaited; a process that takes
        // its name later is not the one that made the session.
        for (PortalRequest *pending : findChildren<PortalRequest *>(Qt::FindDirectChildrenOnly))
            pending->abandon();
        const bool hadSession = !m_session.isEmpty();
        dropSession();
        m_busy = false;
        if (hadSession)
            Log::line(QStringLiteral("⚠️ The desktop portal went away; the hotkey is bound again when it is back"));
        if (m_wanted && !m_declined && !m_unavailable)
            setRoute(Route::desktopPending, {});
    }
    if (newOwner.isEmpty() || m_busy)
        return;            // a first owner appearing while a call is out is the portal starting for that very call
    // Cleared only here, when a portal owner appears while no request is out.
    m_unavailable = false; // a new portal may offer what the last one did not
    if (m_wanted && !m_declined)
        setRoute(Route::desktopPending, {});
    sync();
}

void PortalGlobalHotkey::onSessionClosed(const QDBusMessage &message) {
    // The desktop ended the session (its back end went away, say): bind again in a new one.
    if (message.path() != m_session || message.service() != m_portalOwner)
        return;
    dropSession();
    sync();
}

void PortalGlobalHotkey::onActivated(const QDBusMessage &message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2 || !m_wanted || m_session.isEmpty() || message.service() != m_portalOwner)
        return;
    if (sessionPath(args.at(0)) != m_session || args.at(1).toString() != shortcutId)
        return;
    // The desktop owns the trigger, which the user may have changed there: whatever its keys, this is our shortcut.
    Q_EMIT desktopShortcutActivated();
}

void PortalGlobalHotkey::onShortcutsChanged(const QDBusMessage &message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2 || m_session.isEmpty() || message.service() != m_portalOwner ||
        sessionPath(args.at(0)) != m_session)
        return;
    for (const PortalShortcut &shortcut : shortcutsIn(args.at(1))) {
        if (shortcut.id != shortcutId)
            continue;
        const QString trigger = shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        // Logged only when the trigger differs from the one shown or the route was not yet bound;
        // the route is set either way.
        if (m_route != Route::desktopBound || trigger != m_trigger)
            Log::line(QStringLiteral("⌨️ The desktop's shortcut is now: ") +
                      Log::printable(trigger.isEmpty() ? QStringLiteral("(no trigger reported)") : trigger));
        setRoute(Route::desktopBound, trigger);
    }
}

bool PortalGlobalHotkey::installLocalMonitor() {
    // Installed on the application object, so it sees events for every object in the process;
    // installed once, and later calls just report that it is there.
    if (!m_localInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_localInstalled = true;
    }
    return m_localInstalled;
}

void PortalGlobalHotkey::removeLocalMonitor() {
    if (m_localInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_localInstalled = false;
}

bool PortalGlobalHotkey::eventFilter(QObject *watched, QEvent *event) {
    // Each key press reaches its top-level window once before it goes down to widgets: count it there.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The shortcut goes no further: it types nothing into the focused field.
        return reportLocalPress(key->key(), key->modifiers() & ~Qt::KeypadModifier);
    }
    return false;
}

} // namespace halvane

#include "portal_global_hotkey.moc"

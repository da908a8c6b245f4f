#include "platform/linux/portal_global_hotkey.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QKeyEvent>

namespace halvane {

// One entry of the portal's shortcut lists, a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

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

Q_DECLARE_METATYPE(halvane::PortalShortcut)

namespace halvane {

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Waits for the Response signal of one portal request. It subscribes before the call goes out, at the path the
// portal will use, so an early answer is not missed.
class PortalRequest final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(uint, const QVariantMap &)>;

    PortalRequest(QDBusConnection bus, Handler handler, QObject *parent)
        : QObject(parent), m_bus(std::move(bus)), m_handler(std::move(handler)) {}

    void listen(const QString &path) {
        if (path == m_path)
            return;
        unlisten();
        m_path = path;
        m_bus.connect(PortalGlobalHotkey::service, m_path, requestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(uint, QVariantMap)));
    }

    void finish(uint response, const QVariantMap &results) {
        if (m_done)
            return;
        m_done = true;
        unlisten();
        const Handler handler = std::move(m_handler);
        deleteLater();
        handler(response, results);
    }

public Q_SLOTS:
    void onResponse(uint response, const QVariantMap &results) { finish(response, results); }

private:
    void unlisten() {
        if (!m_path.isEmpty())
            m_bus.disconnect(PortalGlobalHotkey::service, m_path, requestInterface, QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap)));
        m_path.clear();
    }

    QDBusConnection m_bus;
    Handler m_handler;
    QString m_path;
    bool m_done = false;
};

QString keyName(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral("space");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    default:
        return {};
    }
}

QString sessionPath(const QVariant &value) {
    // Documented as a string, though it names an object path; take either.
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

QList<PortalShortcut> shortcutsIn(const QVariant &value) {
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

PortalGlobalHotkey::PortalGlobalHotkey(QDBusConnection bus, QObject *parent) : GlobalHotkey(parent), m_bus(bus) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    if (m_bus.isConnected()) {
        m_bus.connect(service, objectPath, interface, QStringLiteral("Activated"), this,
                      SLOT(onActivated(QDBusMessage)));
        m_bus.connect(service, objectPath, interface, QStringLiteral("ShortcutsChanged"), this,
                      SLOT(onShortcutsChanged(QDBusMessage)));
    }
}

PortalGlobalHotkey::~PortalGlobalHotkey() {
    removeLocalMonitor();
    if (!m_session.isEmpty())
        closeSession();
}

QString PortalGlobalHotkey::triggerFor(const KeyChord &chord) {
    const QString key = keyName(chord.key);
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
    m_declined = false;
    sync();
    return !m_unavailable;
}

void PortalGlobalHotkey::ungrab() {
    m_wanted.reset();
    sync();
}

// One step towards "a session bound with the wanted chord, or none when nothing is wanted"; answers come back here.
void PortalGlobalHotkey::sync() {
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
    if (!m_session.isEmpty())
        closeSession();
    createSession();
}

void PortalGlobalHotkey::createSession() {
    m_busy = true;
    setRoute(Route::desktopPending, {});
    request(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), newToken()}},
            [this](uint response, const QVariantMap &results) {
                m_busy = false;
                const QString session = sessionPath(results.value(QStringLiteral("session_handle")));
                if (response != 0 || session.isEmpty()) {
                    becomeUnavailable(QStringLiteral("the portal opened no session (response %1)").arg(response));
                    return;
                }
                m_session = session;
                m_bound.reset();
                m_bus.connect(service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                              SLOT(onSessionClosed(QDBusMessage)));
                if (m_wanted)
                    bindShortcuts();
                else
                    sync();
            });
}

void PortalGlobalHotkey::bindShortcuts() {
    m_busy = true;
    m_bound = m_wanted;
    QVariantMap properties{{QStringLiteral("description"), shortcutDescription}};
    const QString trigger = triggerFor(*m_wanted);
    if (!trigger.isEmpty())
        properties.insert(QStringLiteral("preferred_trigger"), trigger);
    const QList<PortalShortcut> shortcuts{{shortcutId, properties}};
    const QString session = m_session;
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString()}, {},
            [this, session](uint response, const QVariantMap &results) {
                m_busy = false;
                if (session != m_session) {
                    sync();
                    return;
                }
                std::optional<QString> bound;
                if (response == 0) {
                    for (const PortalShortcut &shortcut : shortcutsIn(results.value(QStringLiteral("shortcuts")))) {
                        if (shortcut.id == shortcutId)
                            bound = shortcut.properties.value(QStringLiteral("trigger_description")).toString();
                    }
                }
                if (bound) {
                    Log::line(QStringLiteral("✅ Desktop shortcut bound: ") +
                              Log::printable(bound->isEmpty() ? QStringLiteral("(no trigger reported)") : *bound));
                    setRoute(Route::desktopBound, *bound);
                    sync();
                    return;
                }
                // Cancelled in the desktop's dialog, or left out: the portal is there but holds nothing for us.
                Log::line(QStringLiteral("⚠️ The desktop did not bind the hotkey (response %1)").arg(response));
                const bool stillWanted = m_wanted && m_bound == m_wanted;
                closeSession();
                if (!stillWanted) {
                    sync(); // a newer chord came meanwhile: ask for that one
                    return;
                }
                m_declined = true;
                setRoute(Route::desktopDeclined, {});
            });
}

void PortalGlobalHotkey::closeSession() {
    m_bus.disconnect(service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed(QDBusMessage)));
    m_bus.send(QDBusMessage::createMethodCall(service, m_session, sessionInterface, QStringLiteral("Close")));
    m_session.clear();
    m_bound.reset();
    if (!m_wanted && !m_unavailable && !m_declined)
        setRoute(Route::desktopPending, {});
}

void PortalGlobalHotkey::request(const QString &method, QVariantList arguments, QVariantMap options,
                                 ResponseHandler handler) {
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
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
            pending->finish(2, {});
            return;
        }
        // Portals older than handle tokens answer on a path of their own choosing.
        pending->listen(reply.value().path());
    });
}

QString PortalGlobalHotkey::newToken() {
    return QStringLiteral("halvane_%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_tokens);
}

void PortalGlobalHotkey::setRoute(Route route, const QString &trigger) {
    if (m_route == route && m_trigger == trigger)
        return;
    m_route = route;
    m_trigger = trigger;
    Q_EMIT routeChanged();
}

void PortalGlobalHotkey::becomeUnavailable(const QString &why) {
    if (!m_unavailable)
        Log::line(QStringLiteral("⚠️ No desktop portal for global shortcuts: ") + why);
    m_unavailable = true;
    m_busy = false;
    setRoute(Route::desktopUnavailable, {});
}

void PortalGlobalHotkey::onSessionClosed(const QDBusMessage &message) {
    // The desktop ended the session (its back end went away, say): bind again in a new one.
    if (message.path() != m_session)
        return;
    m_session.clear();
    m_bound.reset();
    sync();
}

void PortalGlobalHotkey::onActivated(const QDBusMessage &message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2 || !m_wanted || m_session.isEmpty())
        return;
    if (sessionPath(args.at(0)) != m_session || args.at(1).toString() != shortcutId)
        return;
    // The desktop owns the trigger, which the user may have changed: report the press as the chord we stand for.
    Q_EMIT keyPressed(m_wanted->key, m_wanted->modifiers);
}

void PortalGlobalHotkey::onShortcutsChanged(const QDBusMessage &message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2 || m_session.isEmpty() || sessionPath(args.at(0)) != m_session)
        return;
    for (const PortalShortcut &shortcut : shortcutsIn(args.at(1))) {
        if (shortcut.id == shortcutId)
            setRoute(Route::desktopBound, shortcut.properties.value(QStringLiteral("trigger_description")).toString());
    }
}

bool PortalGlobalHotkey::installLocalMonitor() {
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
        Q_EMIT keyPressed(key->key(), key->modifiers() & ~Qt::KeypadModifier);
    }
    return false;
}

} // namespace halvane

#include "portal_global_hotkey.moc"

/*
 * Keeps the system from going idle between begin() and end(). It first asks the session bus's
 * screen saver service for a cookie, and falls back to login1's idle inhibitor lock on the system
 * bus. Every request goes through call(), which counts pending replies and tags each with the
 * generation current when it was sent. begin() and end() each bump the generation, so replies
 * arriving after end() are not current and release what they bring. m_cookie and m_lock hold
 * whichever grant arrived, and end() releases both. Failure of both routes is logged at most once
 * per object.
 */
#include "platform/linux/dbus_activity_inhibitor.h"

#include "platform/log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace halvane {

namespace {

const QString applicationName = QStringLiteral("Halvane");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString disconnected = QStringLiteral("org.freedesktop.DBus.Error.Disconnected");
// Used when a reply arrived as a reply but with an unexpected signature.
const QString invalidReply = QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature");

// An unconnected bus may carry no error name; the disconnected name stands in so the log line
// always names an error.
QString errorName(const QDBusConnection &bus) {
    const QString name = bus.lastError().name();
    return name.isEmpty() ? disconnected : name;
}

QString errorName(const QDBusMessage &reply) {
    return reply.errorName().isEmpty() ? disconnected : reply.errorName();
}

} // namespace

DBusActivityInhibitor::DBusActivityInhibitor(QObject *parent)
    : DBusActivityInhibitor(QDBusConnection::sessionBus(), [] { return QDBusConnection::systemBus(); }, parent) {}

DBusActivityInhibitor::DBusActivityInhibitor(const QDBusConnection &sessionBus, const QDBusConnection &systemBus,
                                             QObject *parent)
    : DBusActivityInhibitor(sessionBus, [systemBus] { return systemBus; }, parent) {}

DBusActivityInhibitor::DBusActivityInhibitor(const QDBusConnection &sessionBus,
                                             std::function<QDBusConnection()> systemBus, QObject *parent)
    : QObject(parent), m_sessionBus(sessionBus), m_connectSystemBus(std::move(systemBus)) {}

DBusActivityInhibitor::~DBusActivityInhibitor() {
    end();
}

void DBusActivityInhibitor::begin(const QString &reason) {
    // A second begin() while active is ignored, keeping the first reason.
    if (m_active)
        return;
    m_active = true;
    // Replies to requests from an earlier active period no longer match and so are not current.
    ++m_generation;
    m_reason = reason;
    inhibitThroughScreenSaver();
}

void DBusActivityInhibitor::end() {
    if (!m_active)
        return;
    m_active = false;
    // Answers still on their way belong to this generation; they release what they bring.
    ++m_generation;
    if (m_cookie)
        uninhibitScreenSaver(*m_cookie);
    m_cookie.reset();
    m_lock = QDBusUnixFileDescriptor(); // closing our copy of the descriptor releases the login1 lock
}

QDBusConnection &DBusActivityInhibitor::systemBus() {
    // The connection is made once and kept. Later calls reuse it even when it is not connected,
    // and the factory is not asked again.
    if (!m_systemBus)
        m_systemBus = m_connectSystemBus();
    return *m_systemBus;
}

void DBusActivityInhibitor::call(QDBusConnection &bus, const QDBusMessage &message,
                                 std::function<void(const QDBusMessage &reply, bool current)> onReply) {
    // Counted until the reply arrives; this is what isRequestPending() reports.
    ++m_pending;
    const quint64 generation = m_generation;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, onReply = std::move(onReply)](QDBusPendingCallWatcher *w) {
                // The watcher is deleted later because it is still delivering the finished signal.
                w->deleteLater();
                --m_pending;
                // An answer to a request made before end() is not current: what it brings is released.
                onReply(w->reply(), generation == m_generation && m_active);
            });
}

void DBusActivityInhibitor::inhibitThroughScreenSaver() {
    // Without a session bus, login1 is tried at once, carrying the session bus's error name for
    // the failure log.
    if (!m_sessionBus.isConnected()) {
        inhibitThroughLogin1(errorName(m_sessionBus));
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                          QStringLiteral("Inhibit"));
    message << applicationName << m_reason;
    call(m_sessionBus, message, [this](const QDBusMessage &reply, bool current) {
        const bool ok = reply.type() == QDBusMessage::ReplyMessage;
        // ScreenSaver.Inhibit answers with one uint cookie; any other shape is treated as a
        // failure.
        if (ok && reply.signature() == QLatin1String("u")) {
            const uint cookie = reply.arguments().constFirst().toUInt();
            // Example: begin() then end() before the reply arrives moves the generation from 1 to
            // 2. The reply, tagged 1, is not current, so its cookie goes straight back through
            // UnInhibit.
            if (current)
                m_cookie = cookie;
            else
                uninhibitScreenSaver(cookie);
        } else if (current) {
            // Only a current request falls back to login1; a stale failure does nothing.
            inhibitThroughLogin1(ok ? invalidReply : errorName(reply));
        }
    });
}

void DBusActivityInhibitor::inhibitThroughLogin1(const QString &screenSaverError) {
    QDBusConnection &bus = systemBus();
    if (!bus.isConnected()) {
        reportFailure(screenSaverError, errorName(bus));
        return;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(login1Service, login1Path, login1Manager, QStringLiteral("Inhibit"));
    // login1's Inhibit takes what to block ("idle"), who, why and the mode ("block"), and answers
    // with a file descriptor.
    message << QStringLiteral("idle") << applicationName << m_reason << QStringLiteral("block");
    call(bus, message, [this, screenSaverError](const QDBusMessage &reply, bool current) {
        // A descriptor in a late reply is not stored, so it is closed when the reply goes away and
        // the lock ends.
        if (!current)
            return; // a late descriptor is dropped here, and the lock with it
        const bool ok = reply.type() == QDBusMessage::ReplyMessage;
        const QDBusUnixFileDescriptor lock =
            ok && reply.signature() == QLatin1String("h")
                ? qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst())
                : QDBusUnixFileDescriptor();
        // An invalid descriptor, whether from an error or a reply of another shape, counts as
        // login1 failing too.
        if (lock.isValid())
            m_lock = lock;
        else
            reportFailure(screenSaverError, ok ? invalidReply : errorName(reply));
    });
}

void DBusActivityInhibitor::uninhibitScreenSaver(uint cookie) {
    QDBusMessage message = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                          QStringLiteral("UnInhibit"));
    message << cookie;
    // Sent without awaiting a reply, so it is neither counted in m_pending nor tied to a
    // generation.
    m_sessionBus.send(message);
}

void DBusActivityInhibitor::reportFailure(const QString &screenSaverError, const QString &login1Error) {
    // Every dive would fail the same way; once is enough to explain why the screen may still blank.
    if (m_reportedFailure)
        return;
    m_reportedFailure = true;
    Log::line(QStringLiteral("⚠️ Could not keep the system awake: %1 (screen saver), %2 (login1)")
                  .arg(screenSaverError, login1Error));
}

} // namespace halvane

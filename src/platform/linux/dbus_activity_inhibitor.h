#pragma once

#include "platform/activity_inhibitor.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <functional>
#include <optional>

class QDBusMessage;

namespace halvane {

// Idle inhibition over D-Bus: org.freedesktop.ScreenSaver on the session bus, else an "idle" inhibitor lock from
// org.freedesktop.login1 on the system bus (held as a file descriptor). Requests are asynchronous so a slow or absent
// service never blocks the main thread; when neither answers, one log line names the errors. The system bus is
// connected the first time the screen saver cannot help, not at the start.
class DBusActivityInhibitor final : public QObject, public ActivityInhibitor {
    Q_OBJECT
public:
    explicit DBusActivityInhibitor(QObject *parent = nullptr);
    DBusActivityInhibitor(const QDBusConnection &sessionBus, const QDBusConnection &systemBus,
                          QObject *parent = nullptr);
    // `systemBus` is asked for its connection once, the first time login1 is needed.
    DBusActivityInhibitor(const QDBusConnection &sessionBus, std::function<QDBusConnection()> systemBus,
                          QObject *parent = nullptr);
    ~DBusActivityInhibitor() override;

    void begin(const QString &reason) override;
    void end() override;
    bool isActive() const override { return m_active; }

    // Whether a service actually granted the inhibition, and whether an answer is still awaited.
    bool isHeld() const { return m_cookie.has_value() || m_lock.isValid(); }
    bool isRequestPending() const { return m_pending > 0; }

private:
    void inhibitThroughScreenSaver();
    void inhibitThroughLogin1(const QString &screenSaverError);
    void uninhibitScreenSaver(uint cookie);
    void reportFailure(const QString &screenSaverError, const QString &login1Error);
    QDBusConnection &systemBus();
    void call(QDBusConnection &bus, const QDBusMessage &message,
              std::function<void(const QDBusMessage &reply, bool current)> onReply);

    QDBusConnection m_sessionBus;
    std::function<QDBusConnection()> m_connectSystemBus;
    std::optional<QDBusConnection> m_systemBus;
    bool m_active = false;
    quint64 m_generation = 0;
    int m_pending = 0;
    QString m_reason;
    std::optional<uint> m_cookie;
    QDBusUnixFileDescriptor m_lock;
    bool m_reportedFailure = false;
};

} // namespace halvane

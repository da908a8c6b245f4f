#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <string>

namespace halvane::test {

// A private bus daemon for the test, so that no desktop service on this machine takes part.
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) {
            skipReason = "dbus-daemon is not installed (package dbus)";
            return;
        }
        m_process.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!m_process.waitForStarted(5000) || !QTest::qWaitFor([&] { return m_process.canReadLine(); }, 5000)) {
            skipReason = "dbus-daemon did not start: " + m_process.errorString().toStdString();
            return;
        }
        address = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString &name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    QDBusConnection connect() {
        const QString name = QStringLiteral("halvane-test-%1").arg(++s_count);
        m_names << name;
        return QDBusConnection::connectToBus(address, name);
    }

    std::string skipReason;
    QString address;

private:
    QProcess m_process;
    QStringList m_names;
    static inline int s_count = 0;
};

} // namespace halvane::test

#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

#include <string>

namespace halvane::test {

// A private bus daemon for the test, so that no desktop service on this machine takes part. With `noActivation` the
// bus starts no service by itself either: only what the test starts answers (and the test ends all of it).
class PrivateBus {
public:
    enum Activation { activation, noActivation };

    explicit PrivateBus(Activation services = activation) {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) {
            skipReason = "dbus-daemon is not installed (package dbus)";
            return;
        }
        QStringList arguments{"--session"};
        if (services == noActivation) {
            if (!m_config.open()) {
                skipReason = "no temporary file for the bus configuration";
                return;
            }
            // The session bus's own rules, without its service folders.
            m_config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><keep_umask/><listen>unix:tmpdir=/tmp</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                           "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                           "</busconfig>\n");
            m_config.flush();
            arguments = {QStringLiteral("--config-file=") + m_config.fileName()};
        }
        m_process.start(daemon, arguments + QStringList{"--nofork", "--nopidfile", "--print-address=1"});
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
    QTemporaryFile m_config;
    QProcess m_process;
    QStringList m_names;
    static inline int s_count = 0;
};

} // namespace halvane::test

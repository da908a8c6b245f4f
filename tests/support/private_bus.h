#pragma once

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <string>

namespace halvane::test {

// A private bus daemon for the test, so that no desktop service on this machine takes part. A session bus starts
// the services installed here on demand (as a desktop's bus does); a bare one starts nothing, so a call to a service
// that the test does not stand in for fails at once.
class PrivateBus {
public:
    enum class Services { installed, none };

    explicit PrivateBus(Services services = Services::installed) {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) {
            skipReason = "dbus-daemon is not installed (package dbus)";
            return;
        }
        QStringList arguments{"--session", "--nofork", "--nopidfile", "--print-address=1"};
        if (services == Services::none) {
            QFile config(m_folder.filePath("bare-bus.conf"));
            if (!config.open(QIODevice::WriteOnly)) {
                skipReason = "no room for a bus configuration";
                return;
            }
            config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
            config.close();
            arguments =
                QStringList{"--config-file=" + config.fileName(), "--nofork", "--nopidfile", "--print-address=1"};
        }
        m_process.start(daemon, arguments);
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
    QTemporaryDir m_folder;
    QProcess m_process;
    QStringList m_names;
    static inline int s_count = 0;
};

} // namespace halvane::test

#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace halvane::test {

// A private X server for tests of X11 code; `display()` is empty (and `why()` says why) when none could be started.
class XvfbServer {
public:
    // `size` as Xvfb takes it ("1280x800"); the small default suits tests that draw nothing.
    explicit XvfbServer(const QString &size = QStringLiteral("640x480")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            m_why = QStringLiteral("Xvfb is not installed");
            return;
        }
        for (int n = 90 + static_cast<int>(::getpid() % 97), tries = 0; tries < 20; ++n, ++tries) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_process.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                   QStringLiteral("-screen"), QStringLiteral("0"), size + QStringLiteral("x24")});
            if (!m_process.waitForStarted(3000))
                break;
            QElapsedTimer waited;
            waited.start();
            // Tests run side by side may start a server for the same number at once: the server is ours only when
            // its lock file names our process.
            const auto ours = [&] {
                QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
                return m_process.state() == QProcess::Running &&
                       QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && lock.open(QIODevice::ReadOnly) &&
                       lock.readAll().trimmed().toLongLong() == m_process.processId();
            };
            while (waited.elapsed() < 5000 && m_process.state() == QProcess::Running && !ours())
                QThread::msleep(20);
            if (ours()) {
                m_display = QStringLiteral(":%1").arg(n).toLatin1();
                return;
            }
            m_process.kill();
            m_process.waitForFinished(2000);
        }
        m_why = QStringLiteral("Xvfb could not be started");
    }
    ~XvfbServer() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    QByteArray display() const { return m_display; }
    QString why() const { return m_why; }

    // Types keys on this server as a user would (xdotool through XTEST), e.g. "shift+alt+f".
    bool key(const QString &keys) const {
        QProcess xdotool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        xdotool.setProcessEnvironment(env);
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
        return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
    }
    static bool hasXdotool() { return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(); }

private:
    QProcess m_process;
    QByteArray m_display;
    QString m_why;
};

} // namespace halvane::test

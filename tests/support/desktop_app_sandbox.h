#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace halvane::test {

// A temporary XDG data dir with desktop entries for copies of the blockable test program, so that real processes
// of it are applications with identifiers a test chooses.
class DesktopAppSandbox {
public:
    explicit DesktopAppSandbox(QString program) : m_program(std::move(program)) {
        QDir(m_dir.path()).mkpath(QStringLiteral("applications"));
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
    }

    // Adds "<desktopId>.desktop" running its own copy of the program; returns the copy's path. The copy's file name
    // is unique to this sandbox, so that tests running side by side never take each other's processes for theirs.
    QString addApp(const QString &desktopId, const QString &name, const QString &extra = {}) {
        const QString binary =
            m_dir.path() + QStringLiteral("/bin/") + desktopId + QLatin1Char('-') + QFileInfo(m_dir.path()).fileName();
        QFile::copy(m_program, binary);
        QFile::setPermissions(binary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile entry(applicationsDir() + QLatin1Char('/') + desktopId + QStringLiteral(".desktop"));
        entry.open(QIODevice::WriteOnly);
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\" %U\n%3")
                        .arg(name, binary, extra)
                        .toUtf8());
        return binary;
    }

    QString applicationsDir() const { return m_dir.path() + QStringLiteral("/applications"); }

    // Starts a program (with `environment`, or this process's); it is killed when the sandbox goes.
    QProcess *start(const QString &program, const QStringList &args = {},
                    const std::optional<QProcessEnvironment> &environment = std::nullopt) {
        auto *p = new QProcess;
        m_processes.append(p);
        if (environment)
            p->setProcessEnvironment(*environment);
        p->start(program, args);
        p->waitForStarted(5000);
        return p;
    }

    // A stand-in for the kernel's login session ids: processes started with the argument "--login-session=N" belong
    // to session N, all others to `ownSession`.
    static std::function<std::optional<quint32>(qint32)> loginSessionsByArgument(quint32 ownSession) {
        return [ownSession](qint32 pid) -> std::optional<quint32> {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly))
                for (const QByteArray &arg : cmdline.readAll().split('\0'))
                    if (arg.startsWith("--login-session="))
                        return arg.mid(16).toUInt();
            return ownSession;
        };
    }

    ~DesktopAppSandbox() {
        for (QProcess *p : std::as_const(m_processes)) {
            p->kill();
            p->waitForFinished(2000);
            delete p;
        }
    }
    DesktopAppSandbox(const DesktopAppSandbox &) = delete;
    DesktopAppSandbox &operator=(const DesktopAppSandbox &) = delete;

private:
    QList<QProcess *> m_processes;
    QString m_program;
    QTemporaryDir m_dir;
};

} // namespace halvane::test

#include "platform/linux/launch_at_login.h"

#include "platform/linux/desktop_entry_file.h"
#include "platform/linux/xdg_folders.h"
#include "platform/log.h"
#include "platform/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace halvane {

const QString LaunchAtLogin::settingKey = QStringLiteral("launchAtLogin");
const QString LaunchAtLogin::entryFileName = QStringLiteral("halvane.desktop");

LaunchAtLogin::LaunchAtLogin(UserDefaults &defaults, QString program, QString directory, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_program(std::move(program)), m_directory(std::move(directory)) {
    // Only a change applies: an entry left from before (or removed by the user) stays as it is at start.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == settingKey)
            setRegistered(m_defaults.boolOr(settingKey, false));
    });
}

QString LaunchAtLogin::entryPath() const {
    return QDir(m_directory).filePath(entryFileName);
}

bool LaunchAtLogin::isRegistered() const {
    const auto entry = DesktopEntryFile::read(entryPath());
    return entry && entry->isApplication() && !entry->isTrue(QStringLiteral("Hidden")) &&
           entry->value(QStringLiteral("X-GNOME-Autostart-enabled")) != QStringLiteral("false");
}

bool LaunchAtLogin::setRegistered(bool registered) {
    const bool before = isRegistered();
    bool ok = true;
    if (registered) {
        const std::optional<QByteArray> contents = entryContents(m_program);
        QSaveFile file(entryPath());
        if (!contents) {
            Log::line(QStringLiteral("❌ Cannot launch at login: the program path cannot be written into an entry"));
            ok = false;
        } else if (!XdgFolders::makePath(m_directory) || !file.open(QIODevice::WriteOnly) ||
                   file.write(*contents) != contents->size() || !file.commit()) {
            Log::line(QStringLiteral("❌ Cannot write login entry ") + entryPath() + QStringLiteral(": ") +
                      file.errorString());
            ok = false;
        } else {
            Log::line(QStringLiteral("✅ Launch at login on: ") + entryPath());
        }
    } else if (QFile::exists(entryPath())) {
        QFile file(entryPath());
        if (file.remove()) {
            Log::line(QStringLiteral("✅ Launch at login off"));
        } else {
            Log::line(QStringLiteral("❌ Cannot remove login entry ") + entryPath() + QStringLiteral(": ") +
                      file.errorString());
            ok = false;
        }
    }
    if (isRegistered() != before)
        Q_EMIT isRegisteredChanged(!before);
    return ok;
}

std::optional<QString> LaunchAtLogin::execArgument(const QString &argument) {
    // Quoted whole, which is always allowed; inside the quotes ", `, $ and \ take a backslash, % is doubled.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // Then the escapes of any string value, which a reader undoes before the quoting.
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            if (c.category() == QChar::Other_Control)
                return std::nullopt;
            value += c;
        }
    }
    return value;
}

std::optional<QByteArray> LaunchAtLogin::entryContents(const QString &program) {
    if (program.isEmpty())
        return std::nullopt;
    const std::optional<QString> exec = execArgument(program);
    if (!exec)
        return std::nullopt;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Halvane\n"
                                        "Comment=Name one task, dive in, and keep distractions away\n"
                                        "Exec=%1\n"
                                        "Icon=halvane\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(*exec);
    return text.toUtf8();
}

} // namespace halvane

#include "platform/linux/xdg_user_dirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace halvane {

XdgUserDirs::XdgUserDirs(QString configHome, QString home)
    : m_configHome(std::move(configHome)), m_home(std::move(home)) {
    if (m_home.isEmpty())
        m_home = QDir::homePath();
    if (m_configHome.isEmpty()) {
        const QString fromEnvironment = qEnvironmentVariable("XDG_CONFIG_HOME");
        m_configHome = QDir::isAbsolutePath(fromEnvironment) ? fromEnvironment : m_home + QStringLiteral("/.config");
    }
}

QString XdgUserDirs::parseValue(const QString &fileText, const QString &name, const QString &home) {
    const QString key = QStringLiteral("XDG_%1_DIR=").arg(name);
    QString found;
    // The file is sourced by a shell, so a later line wins.
    for (QString line : fileText.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (!line.startsWith(key))
            continue;
        const QString value = line.mid(key.size());
        if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"')))
            continue;
        // Inside the quotes a backslash escapes the next character ("\"", "\\", "\$", "\`").
        QString unquoted;
        const QString inner = value.mid(1, value.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner.at(i) == QLatin1Char('\\') && i + 1 < inner.size())
                ++i;
            unquoted.append(inner.at(i));
        }
        // Either "$HOME/relative" or an absolute path; nothing else is a valid entry.
        if (unquoted == QLatin1String("$HOME"))
            found = home;
        else if (unquoted.startsWith(QLatin1String("$HOME/")))
            found = home + unquoted.mid(5);
        else if (unquoted.startsWith(QLatin1Char('/')))
            found = unquoted;
    }
    return found.isEmpty() ? QString() : QDir::cleanPath(found);
}

QString XdgUserDirs::folder(const QString &name) const {
    QFile file(m_configHome + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return m_home;
    const QString value = parseValue(QString::fromUtf8(file.readAll()), name, m_home);
    if (value.isEmpty() || !QFileInfo(value).isDir())
        return m_home;
    return value;
}

} // namespace halvane

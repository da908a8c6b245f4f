/*
 * Lists the applications set to start with the session from XDG autostart directories. entries
 * scans the directories in order, and for each .desktop file name only the first directory that
 * holds it decides, so a user's file overrides a system file of the same name. Each deciding file
 * is read and dropped when it is no application, is Hidden, has X-GNOME-Autostart-enabled set to
 * false, or does not start on the current desktops. The rest give their file name and a display
 * name.
 */
#include "platform/linux/autostart_entries.h"

#include "platform/linux/desktop_entry_file.h"

#include <QDir>
#include <QMap>
#include <QStandardPaths>

namespace halvane {

namespace {

// Splits a list such as "GNOME;KDE;" into GNOME and KDE; a missing key gives an empty list.
QStringList listValue(const DesktopEntryFile &entry, const QString &key) {
    return entry.value(key).value_or(QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool startsOnThisDesktop(const DesktopEntryFile &entry, const QStringList &desktops) {
    const auto overlaps = [&](const QStringList &list) {
        return std::any_of(desktops.cbegin(), desktops.cend(), [&](const QString &d) { return list.contains(d); });
    };
    // With OnlyShowIn present, a current desktop must be listed in it; NotShowIn drops the entry
    // when it names any current desktop.
    if (entry.value(QStringLiteral("OnlyShowIn")) && !overlaps(listValue(entry, QStringLiteral("OnlyShowIn"))))
        return false;
    return !overlaps(listValue(entry, QStringLiteral("NotShowIn")));
}

} // namespace

QString AutostartEntries::defaultDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart"));
}

QStringList AutostartEntries::defaultDirectories() {
    // The user directory comes first, so its files decide over the system ones.
    QStringList dirs{defaultDirectory()};
    QStringList system = qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // An empty or unset XDG_CONFIG_DIRS means the default /etc/xdg.
    if (system.isEmpty())
        system = {QStringLiteral("/etc/xdg")};
    for (const QString &dir : std::as_const(system)) {
        // Relative paths are invalid in the base directory variables and are ignored.
        if (QDir::isAbsolutePath(dir))
            dirs.append(QDir(dir).filePath(QStringLiteral("autostart")));
    }
    return dirs;
}

QStringList AutostartEntries::currentDesktopNames() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QList<AutostartEntries::Entry> AutostartEntries::entries() const {
    // File name -> path of the directory that decides for it (the first that has it).
    QMap<QString, QString> deciding;
    for (const QString &directory : m_directories) {
        const QDir dir(directory);
        const QStringList files = dir.entryList({QStringLiteral("*.desktop")},
                                                QDir::Files | QDir::Readable | QDir::CaseSensitive, QDir::Name);
        for (const QString &fileName : files) {
            // An earlier directory keeps the name even when its file turns out hidden, so a Hidden
            // user file also hides the system one.
            if (!deciding.contains(fileName))
                deciding.insert(fileName, dir.filePath(fileName));
        }
    }
    QList<Entry> result;
    // QMap iterates in key order, so the entries come sorted by file name.
    for (auto it = deciding.cbegin(); it != deciding.cend(); ++it) {
        const auto entry = DesktopEntryFile::read(it.value());
        if (!entry || !entry->isApplication() || entry->isTrue(QStringLiteral("Hidden")) ||
            entry->value(QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false") ||
            !startsOnThisDesktop(*entry, m_desktops))
            continue;
        QString name = entry->value(QStringLiteral("Name")).value_or(QString()).trimmed();
        if (name.isEmpty())
            name = it.key().chopped(int(qstrlen(".desktop")));
        result.append(Entry{it.key(), name});
    }
    return result;
}

QStringList AutostartEntries::names() const {
    QStringList result;
    for (const Entry &entry : entries())
        result.append(entry.name);
    return result;
}

} // namespace halvane

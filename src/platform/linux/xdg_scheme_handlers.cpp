#include "platform/linux/xdg_scheme_handlers.h"

#include "platform/linux/desktop_entry_file.h"
#include "platform/linux/desktop_entry_index.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

namespace halvane {

namespace {

// The ids listed for `mime` in each group of a mimeapps.list-like file.
QHash<QString, QStringList> associations(const QString &path, const QString &mime) {
    QHash<QString, QStringList> result;
    QFile file(path);
    if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    QString group;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.left(eq).trimmed() != mime)
            continue;
        result[group] += line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return result;
}

} // namespace

XdgSchemeHandlers::XdgSchemeHandlers(QStringList configDirs, QStringList applicationDirs)
    : m_configDirs(std::move(configDirs)), m_applicationDirs(std::move(applicationDirs)) {}

QStringList XdgSchemeHandlers::defaultConfigDirs() {
    QStringList dirs;
    dirs << qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
    QString system = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/etc/xdg");
    dirs << system.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs;
}

QStringList XdgSchemeHandlers::defaultApplicationDirs() {
    return DesktopEntryIndex::defaultApplicationDirs();
}

bool XdgSchemeHandlers::desktopEntryExists(const QString &id) const {
    // Desktop ids name subdirectories with dashes ("kde-foo.desktop" may be kde/foo.desktop).
    for (const QString &dir : m_applicationDirs) {
        if (QFile::exists(dir + QLatin1Char('/') + id))
            return true;
        QString nested = id;
        if (QFile::exists(dir + QLatin1Char('/') + nested.replace(QLatin1Char('-'), QLatin1Char('/'))))
            return true;
    }
    return false;
}

bool XdgSchemeHandlers::hasHandler(const QString &scheme) const {
    const QString mime = QStringLiteral("x-scheme-handler/") + scheme.toLower();
    QSet<QString> removed;
    QStringList mimeAppsFiles;
    for (const QString &dir : m_configDirs)
        mimeAppsFiles << dir + QStringLiteral("/mimeapps.list");
    for (const QString &dir : m_applicationDirs)
        mimeAppsFiles << dir + QStringLiteral("/mimeapps.list");
    for (const QString &path : std::as_const(mimeAppsFiles)) {
        const QHash<QString, QStringList> groups = associations(path, mime);
        for (const QString &id : groups.value(QStringLiteral("Removed Associations")))
            removed.insert(id);
        for (const QString &group : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")})
            for (const QString &id : groups.value(group))
                if (!removed.contains(id) && desktopEntryExists(id))
                    return true;
    }
    for (const QString &dir : m_applicationDirs) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString id = QDir(dir).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (removed.contains(id))
                continue;
            const std::optional<DesktopEntryFile> entry = DesktopEntryFile::read(path);
            if (!entry || !entry->isApplication() || entry->isTrue(QStringLiteral("Hidden")))
                continue;
            const QStringList types = entry->value(QStringLiteral("MimeType"))
                                          .value_or(QString())
                                          .split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (types.contains(mime, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

} // namespace halvane

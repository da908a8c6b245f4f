/*
 * Finds the desktop's file managers and settings programs among the .desktop files of the given
 * folders and maps each one to the workspace's app id. find walks the folders in the order given
 * and each folder's files by name. It skips a file name already met in an earlier folder, entries
 * that are hidden, NoDisplay or not applications, and ids already listed. isSettingsProgram
 * decides settings membership from a fixed set of desktop ids.
 */
#include "backend/desktop_essentials.h"

#include "platform/linux/desktop_entry_file.h"
#include "platform/workspace.h"

#include <QDir>
#include <QSet>

namespace halvane {

bool DesktopEssentials::isSettingsProgram(const QString &desktopId) {
    // Matched exactly and case-sensitively against the file name with ".desktop" removed.
    static const QSet<QString> ids = {
        QStringLiteral("org.gnome.Settings"),
        QStringLiteral("gnome-control-center"),
        QStringLiteral("systemsettings"),
        QStringLiteral("org.kde.systemsettings"),
        QStringLiteral("kdesystemsettings"),
        QStringLiteral("xfce-settings-manager"),
        QStringLiteral("xfce4-settings-manager"),
        QStringLiteral("cinnamon-settings"),
        QStringLiteral("mate-control-center"),
        QStringLiteral("matecc"),
        QStringLiteral("lxqt-config"),
        QStringLiteral("budgie-control-center"),
        QStringLiteral("org.buddiesofbudgie.ControlCenter"),
        QStringLiteral("io.elementary.settings"),
        QStringLiteral("io.elementary.switchboard"),
    };
    return ids.contains(desktopId);
}

DesktopEssentials DesktopEssentials::find(const Workspace &workspace, const QStringList &applicationDirs) {
    static const QString suffix = QStringLiteral(".desktop");
    DesktopEssentials found;
    QSet<QString> seenFiles;
    QSet<QString> seenIds;
    for (const QString &path : applicationDirs) {
        const QDir dir(path);
        for (const QString &fileName : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
            // seenFiles holds bare file names, not paths, so the first folder to hold a given name
            // wins, even when its entry is later skipped.
            if (!fileName.endsWith(suffix) || seenFiles.contains(fileName))
                continue;
            seenFiles.insert(fileName);
            const auto entry = DesktopEntryFile::read(dir.filePath(fileName));
            if (!entry || !entry->isApplication() || entry->isTrue(QStringLiteral("Hidden")) ||
                entry->isTrue(QStringLiteral("NoDisplay")))
                continue;
            const QStringList categories =
                entry->value(QStringLiteral("Categories")).value_or(QString()).split(QLatin1Char(';'));
            const bool fileManager = categories.contains(QStringLiteral("FileManager"));
            const bool settings = isSettingsProgram(fileName.chopped(suffix.size()));
            const QString id = workspace.appIdForDesktopEntry(fileName);
            // seenIds is shared by both lists, so an id appears once overall. An entry that is
            // both a file manager and a settings program goes only to fileManagers.
            if ((!fileManager && !settings) || id.isEmpty() || seenIds.contains(id))
                continue;
            seenIds.insert(id);
            (fileManager ? found.fileManagers : found.settings).append(id);
        }
    }
    return found;
}

} // namespace halvane

#pragma once

#include <QString>
#include <QStringList>

namespace halvane {

class Workspace;

// The desktop's own tools that no dive takes away, as this system's desktop entries name them: its file managers
// (entries in the "FileManager" category) and its settings program (the known settings programs of the common
// desktops). Ids as the workspace gives them to running apps, each once, in folder and file order.
struct DesktopEssentials {
    QStringList fileManagers;
    QStringList settings;

    QStringList all() const { return fileManagers + settings; }
    bool operator==(const DesktopEssentials &) const = default;

    // Reads the desktop entries of these folders (an earlier folder's entry hides a later one with the same file
    // name); hidden entries and entries that are no application are passed over.
    static DesktopEssentials find(const Workspace &workspace, const QStringList &applicationDirs);
    // The settings programs of GNOME, KDE Plasma, Xfce, Cinnamon, MATE, LXQt, Budgie and elementary, by desktop id.
    static bool isSettingsProgram(const QString &desktopId);
};

} // namespace halvane

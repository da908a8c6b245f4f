/*
 * Checks that DesktopEssentials::find scans application folders in the order given, with earlier
 * folders taking precedence. File managers are picked out by their FileManager category, and
 * desktop settings apps only by particular entries, not by the Settings category. Hidden entries
 * are skipped, and ids are file names without .desktop, mapped through the workspace's aliases.
 */
#include "backend/desktop_essentials.h"
#include "support/fake_inventory_workspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;
using halvane::test::FakeInventoryWorkspace;

namespace {

// Each file gets a minimal Desktop Entry header, and body adds Name, Categories and flags; QFile
// closes and flushes when it leaves scope, before find reads it.
void entry(const QTemporaryDir &dir, const QString &fileName, const QByteArray &body) {
    QFile file(dir.filePath(fileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nExec=x\n" + body);
}

TEST(DesktopEssentials, FileManagersByTheirCategoryAndTheDesktopsSettingsByTheirEntries) {
    QTemporaryDir user;
    QTemporaryDir system;
    entry(system, QStringLiteral("org.gnome.Nautilus.desktop"),
          "Name=Files\nCategories=GNOME;GTK;Utility;Core;FileManager;\n");
    entry(system, QStringLiteral("org.kde.dolphin.desktop"),
          "Name=Dolphin\nCategories=Qt;KDE;System;FileTools;FileManager;\n");
    entry(system, QStringLiteral("org.gnome.Settings.desktop"), "Name=Settings\nCategories=GTK;GNOME;Settings;\n");
    entry(system, QStringLiteral("systemsettings.desktop"), "Name=System Settings\nCategories=Qt;KDE;Settings;\n");
    // Not essentials: a settings panel of its own, an app only named like a file manager, a hidden file manager.
    entry(system, QStringLiteral("gnome-printers-panel.desktop"),
          "Name=Printers\nCategories=Settings;HardwareSettings;\n");
    entry(system, QStringLiteral("org.example.FileManagerTheme.desktop"),
          "Name=File Manager Theme\nCategories=Utility;\n");
    entry(system, QStringLiteral("thunar.desktop"), "Name=Thunar\nCategories=System;FileManager;\nNoDisplay=true\n");
    // The user's own copy hides the system's entry of the same name.
    entry(user, QStringLiteral("org.kde.dolphin.desktop"), "Name=Dolphin\nCategories=Qt;KDE;\n");

    FakeInventoryWorkspace workspace;
    // The alias turns the file-name id into the id running apps report, which is why the settings
    // list shows org.kde.systemsettings.
    workspace.desktopAliases.insert(QStringLiteral("systemsettings"), QStringLiteral("org.kde.systemsettings"));
    const DesktopEssentials found =
        DesktopEssentials::find(workspace, {user.path(), system.path(), QStringLiteral("/nonexistent/applications")});
    // Only Nautilus: the user's Dolphin copy lacks FileManager and hides the system one, and
    // Thunar is NoDisplay.
    EXPECT_EQ(found.fileManagers, QStringList{QStringLiteral("org.gnome.Nautilus")});
    // Ids as running apps report them, through the workspace.
    EXPECT_EQ(found.settings,
              (QStringList{QStringLiteral("org.gnome.Settings"), QStringLiteral("org.kde.systemsettings")}));
    // One file manager plus two settings apps.
    EXPECT_EQ(found.all().size(), 3);
    // With no folders to scan, nothing is found.
    EXPECT_TRUE(DesktopEssentials::find(workspace, {}).all().isEmpty());
}

} // namespace

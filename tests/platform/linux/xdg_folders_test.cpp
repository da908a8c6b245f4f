#include "platform/linux/settings_file_writer.h"
#include "platform/linux/xdg_folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace halvane {
namespace {

int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A home folder (0755) holding the folders named, each with the given mode.
struct Home {
    explicit Home(const QList<QPair<QString, int>> &folders) {
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
        for (const auto &[name, mode] : folders) {
            EXPECT_TRUE(QDir().mkpath(path + u'/' + name));
            EXPECT_EQ(::chmod(QFile::encodeName(path + u'/' + name).constData(), static_cast<mode_t>(mode)), 0);
        }
    }
    QTemporaryDir dir;
    QString path = dir.path();
};

// Every folder made on the way is owner-only; one that was there keeps its mode, open or not.
TEST(XdgFolders, MissingFoldersAreMadeOwnerOnlyAndExistingOnesKeepTheirMode) {
    const struct {
        QList<QPair<QString, int>> existing;
        QList<QPair<QString, int>> after;
    } cases[] = {
        {{}, {{".config", 0700}, {".config/halvane", 0700}}},
        {{{".config", 0755}}, {{".config", 0755}, {".config/halvane", 0700}}},
        {{{".config", 0711}}, {{".config", 0711}, {".config/halvane", 0700}}},
        {{{".config/halvane", 0750}}, {{".config", 0755}, {".config/halvane", 0750}}},
    };
    for (const auto &c : cases) {
        Home home(c.existing);
        SCOPED_TRACE(c.existing.isEmpty() ? std::string("none") : c.existing.first().first.toStdString());
        EXPECT_TRUE(XdgFolders::makePath(home.path + "/.config/halvane"));
        for (const auto &[name, mode] : c.after)
            EXPECT_EQ(modeOf(home.path + u'/' + name), mode) << name.toStdString();
        EXPECT_EQ(modeOf(home.path), 0755);
    }
}

TEST(XdgFolders, AFileInTheWayIsNoFolderAndIsLeftAlone) {
    Home home({});
    QFile file(home.path + "/.local");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(XdgFolders::makePath(home.path + "/.local/share/halvane"));
    EXPECT_FALSE(XdgFolders::makePath(home.path + "/.local"));
    EXPECT_TRUE(QFileInfo(home.path + "/.local").isFile());
    EXPECT_FALSE(XdgFolders::makePath(QString()));
}

// The settings file's folder and the base folder above it, where the first write makes them.
TEST(XdgFolders, TheFirstSettingsWriteMakesItsFoldersOwnerOnly) {
    Home home({});
    const QString file = home.path + "/.config/halvane/defaults.json";
    EXPECT_EQ(SettingsFileWriter::replaceFile(file, "{}"), std::nullopt);
    EXPECT_EQ(modeOf(home.path + "/.config"), 0700);
    EXPECT_EQ(modeOf(home.path + "/.config/halvane"), 0700);
    EXPECT_EQ(modeOf(home.path), 0755);
}

} // namespace
} // namespace halvane

#include "platform/linux/xdg_user_dirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;

TEST(XdgUserDirs, ValuesReadAsTheShellWouldSourceThem) {
    const QString home = QStringLiteral("/home/ada");
    struct Case {
        const char *file;
        QString expected;
    };
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/ada/Documents"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         "/home/ada/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "/home/ada/My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "/home/ada"},                                   // disabled: home
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "/home/ada/b"}, // the later line wins
        {"XDG_DOCUMENTS_DIR=$HOME/Documents\n", ""},                                       // unquoted
        {"XDG_DOCUMENTS_DIR=\"relative/Documents\"\n", ""},                                // neither $HOME nor /
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XdgUserDirs::parseValue(QString::fromUtf8(c.file), QStringLiteral("DOCUMENTS"), home), c.expected)
            << c.file;
}

TEST(XdgUserDirs, TheDocumentsFolderIsTheDesktopsOrHomeAndNothingIsCreated) {
    QTemporaryDir root;
    const QString home = root.filePath("home");
    const QString config = root.filePath("config");
    QDir().mkpath(home);
    QDir().mkpath(config);
    const XdgUserDirs dirs(config, home);
    // No user-dirs.dirs: home, and no ~/Documents appears.
    EXPECT_EQ(dirs.documents(), home);
    EXPECT_FALSE(QFileInfo::exists(home + "/Documents"));

    QFile file(config + "/user-dirs.dirs");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n");
    file.close();
    // Named but missing: still home, still nothing created.
    EXPECT_EQ(dirs.documents(), home);
    EXPECT_FALSE(QFileInfo::exists(home + "/Papiers"));
    QDir().mkpath(home + "/Papiers");
    EXPECT_EQ(dirs.documents(), home + "/Papiers");
}

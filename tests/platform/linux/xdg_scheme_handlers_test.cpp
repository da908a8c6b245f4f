#include "platform/linux/xdg_scheme_handlers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

void write(const QString &path, const QByteArray &contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

struct SchemeHandlersTest : testing::Test {
    QTemporaryDir root;
    QString config = root.filePath("config");
    QString apps = root.filePath("apps");
    XdgSchemeHandlers handlers{{config}, {apps}};
};

} // namespace

TEST_F(SchemeHandlersTest, NothingRegisteredMeansNoHandler) {
    write(apps + "/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nMimeType=text/plain;\n");
    EXPECT_FALSE(handlers.hasHandler("things"));
}

TEST_F(SchemeHandlersTest, ADesktopEntryListingTheSchemeHandlesIt) {
    write(apps + "/vendor/things.desktop",
          "[Desktop Entry]\nType=Application\nName=Things\nMimeType=text/plain;x-scheme-handler/things;\n");
    EXPECT_TRUE(handlers.hasHandler("things"));
    EXPECT_TRUE(handlers.hasHandler("THINGS"));
    EXPECT_FALSE(handlers.hasHandler("thing"));
}

TEST_F(SchemeHandlersTest, HiddenOrRemovedEntriesDoNotCount) {
    write(apps + "/things.desktop",
          "[Desktop Entry]\nType=Application\nName=Things\nHidden=true\nMimeType=x-scheme-handler/things;\n");
    EXPECT_FALSE(handlers.hasHandler("things"));
    write(apps + "/other.desktop", "[Desktop Entry]\nType=Application\nName=O\nMimeType=x-scheme-handler/things;\n");
    write(config + "/mimeapps.list", "[Removed Associations]\nx-scheme-handler/things=other.desktop;\n");
    EXPECT_FALSE(handlers.hasHandler("things"));
}

TEST_F(SchemeHandlersTest, AMimeAppsDefaultCountsOnlyWhenItsEntryExists) {
    write(config + "/mimeapps.list", "[Default Applications]\nx-scheme-handler/things=gone.desktop;\n");
    EXPECT_FALSE(handlers.hasHandler("things"));
    write(apps + "/gone.desktop", "[Desktop Entry]\nType=Application\nName=Back\n");
    EXPECT_TRUE(handlers.hasHandler("things"));
}

#include "platform/linux/file_manager_reveal.h"

#include "support/log_capture.h"
#include "support/private_bus.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Stands in for the desktop's file manager.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shownItems;
    QStringList startupIds;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId) {
        shownItems << uris;
        startupIds << startupId;
    }
};

class FileManagerRevealTest : public ::testing::Test {
protected:
    FileManagerReveal::FolderOpener folderOpener() {
        return [this](const QUrl &folder) {
            openedFolders << folder;
            return folderOpens;
        };
    }
    // Waits for the one answer and returns its (in file manager, folder opened).
    static std::pair<bool, bool> answer(QSignalSpy &spy) {
        if (!QTest::qWaitFor([&] { return spy.count() == 1; }, 10000))
            return {false, false};
        return {spy.at(0).at(1).toBool(), spy.at(0).at(2).toBool()};
    }

    const QString path = QStringLiteral("/home/someone/Documents/Plan #1 100%.md");
    QList<QUrl> openedFolders;
    bool folderOpens = true;
    LogCapture log;
};

TEST_F(FileManagerRevealTest, TheFileManagerSelectsTheFileAndNothingOpensIt) {
    PrivateBus bus;
    if (!bus.skipReason.empty())
        GTEST_SKIP() << bus.skipReason;
    FakeFileManager fileManager;
    QDBusConnection service = bus.connect();
    ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));

    FileManagerReveal reveal(bus.connect(), folderOpener());
    QSignalSpy shown(&reveal, &FileManagerReveal::shown);
    reveal.show(path);
    EXPECT_EQ(answer(shown), std::make_pair(true, false));
    ASSERT_EQ(fileManager.shownItems.size(), 1);
    EXPECT_EQ(fileManager.shownItems.first(),
              QStringList{QStringLiteral("file:///home/someone/Documents/Plan%20%231%20100%25.md")});
    EXPECT_EQ(fileManager.startupIds, QStringList{QString()});
    EXPECT_TRUE(openedFolders.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(FileManagerRevealTest, WithoutAFileManagerItsFolderOpens) {
    PrivateBus bus;
    if (!bus.skipReason.empty())
        GTEST_SKIP() << bus.skipReason;
    FileManagerReveal reveal(bus.connect(), folderOpener());
    QSignalSpy shown(&reveal, &FileManagerReveal::shown);
    reveal.show(path);
    EXPECT_EQ(answer(shown), std::make_pair(false, true));
    EXPECT_EQ(openedFolders, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/someone/Documents"))});
    EXPECT_EQ(log.lines(),
              QStringList{"No file manager to show the export (org.freedesktop.DBus.Error.ServiceUnknown); "
                          "opened its folder"});
}

TEST_F(FileManagerRevealTest, WithoutABusItsFolderOpensAndAFailedOpenIsLogged) {
    const QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/halvane-bus", "halvane-none");
    folderOpens = false;
    FileManagerReveal reveal(none, folderOpener());
    QSignalSpy shown(&reveal, &FileManagerReveal::shown);
    reveal.show(path);
    EXPECT_EQ(answer(shown), std::make_pair(false, false));
    EXPECT_EQ(openedFolders, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/someone/Documents"))});
    EXPECT_EQ(
        log.lines(),
        QStringList{"No file manager to show the export (no session bus); its folder could not be opened either"});
    QDBusConnection::disconnectFromBus("halvane-none");
}

} // namespace

#include "file_manager_reveal_test.moc"

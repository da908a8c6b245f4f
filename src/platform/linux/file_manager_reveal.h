#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QUrl>

#include <functional>

namespace halvane {

// Shows a saved file to the user without opening it: selected in the desktop's file manager
// (org.freedesktop.FileManager1 ShowItems on the session bus), or, where no file manager answers there, its folder
// opened with the desktop's handler. Opening the file itself would start whatever application is registered for its
// type, which may be one a running dive blocks.
class FileManagerReveal final : public QObject {
    Q_OBJECT
public:
    // Opens a folder URL with the desktop's handler; false when nothing could take it.
    using FolderOpener = std::function<bool(const QUrl &folder)>;

    static constexpr int callTimeoutMs = 5000;

    FileManagerReveal(QDBusConnection bus, FolderOpener openFolder, QObject *parent = nullptr);

    // Returns at once; the answer comes as `shown`.
    void show(const QString &path);

Q_SIGNALS:
    // How the file was shown: through the file manager, by its folder, or not at all.
    void shown(const QString &path, bool inFileManager, bool folderOpened);

private:
    void openFolderOf(const QString &path, const QString &why);

    QDBusConnection m_bus;
    FolderOpener m_openFolder;
};

} // namespace halvane

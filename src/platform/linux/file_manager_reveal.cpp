/*
 * Asks the file manager on the session bus to select the file, without waiting for the answer. It
 * falls back to opening the file's folder when there is no bus or the call fails. Either way the
 * outcome is reported once, through shown.
 */
#include "platform/linux/file_manager_reveal.h"

#include "platform/log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>

namespace halvane {

FileManagerReveal::FileManagerReveal(QDBusConnection bus, FolderOpener openFolder, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_openFolder(std::move(openFolder)) {}

void FileManagerReveal::show(const QString &path) {
    if (!m_bus.isConnected()) {
        openFolderOf(path, QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id; an empty startup id is sent.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    // The path is captured by value because the call may finish long after show has returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<> reply = *done;
        if (reply.isError()) {
            // Any error, including a timeout after callTimeoutMs or no service owning the name,
            // falls back to the folder.
            openFolderOf(path, reply.error().name());
            return;
        }
        Q_EMIT shown(path, true, false);
    });
}

void FileManagerReveal::openFolderOf(const QString &path, const QString &why) {
    // The folder is the file's parent as an absolute path; with no opener set, opened is false.
    const bool opened = m_openFolder && m_openFolder(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    Log::line(QStringLiteral("No file manager to show the export (%1); %2")
                  .arg(Log::printable(why), opened ? QStringLiteral("opened its folder")
                                                   : QStringLiteral("its folder could not be opened either")));
    Q_EMIT shown(path, false, opened);
}

} // namespace halvane

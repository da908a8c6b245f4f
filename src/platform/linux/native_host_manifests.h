#pragma once

#include "platform/browser_bridge.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// Where each Linux browser looks for native-messaging host manifests of its user, and writing ours there, so the
// browser may start our host program for our extension (and only for it).
class NativeHostManifests {
public:
    struct Browser {
        QString name;
        BrowserFamily family;
        // Below the home folder: the browser's own folder (whose presence means the browser was used here) and its
        // host manifest folder.
        QString profileFolder;
        QString manifestFolder;
        // Program names that start it, looked for on PATH.
        QStringList programs;
    };

    static const QList<Browser> &browsers();

    // The host manifest for one family, pointing at `hostPath`.
    static QByteArray manifest(BrowserFamily family, const QString &hostPath);
    static QString manifestFileName();

    // The host program: beside the app, or in the package's private folder.
    static std::optional<QString> findHostProgram(const QString &appDir);

    // The browsers found for this user: their folder exists or a program of theirs is on PATH.
    static QList<Browser> found(const QString &home, const QStringList &pathFolders);
    // Writes the manifest for every browser found (unchanged files are left alone); returns the browsers written for.
    static QList<Browser> writeForUser(const QString &home, const QStringList &pathFolders, const QString &hostPath);
};

} // namespace halvane

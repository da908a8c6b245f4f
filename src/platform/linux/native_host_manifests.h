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
        // The browser's own folder (whose presence means the browser was used here) and its host manifest folder,
        // below the user's configuration folder (XDG_CONFIG_HOME, as the Chromium family reads it) or, for Firefox,
        // the home folder.
        bool inConfigFolder = true;
        QString profileFolder;
        QString manifestFolder;
        // Program names that start it, looked for on PATH.
        QStringList programs;
        // Where it reads host manifests installed for every user (absolute).
        QStringList systemFolders;
    };

    static const QList<Browser> &browsers();

    // The host manifest for one family, pointing at `hostPath`.
    static QByteArray manifest(BrowserFamily family, const QString &hostPath);
    static QString manifestFileName();

    // The host program: beside the app, or in the package's private folder.
    static std::optional<QString> findHostProgram(const QString &appDir);
    // The extension's folder (loaded unpacked by the Chromium family) and its Firefox add-on file: the package's
    // copies below <prefix>/share/halvane, else those of the build tree.
    static QString extensionFolder(const QString &appDir);
    static QString addonFile(const QString &appDir);
    // Whether the package installed the extension where the family's browsers load it for every user.
    static bool installedSystemWide(BrowserFamily family);

    // The user's folders the browsers read from.
    struct UserFolders {
        QString home;
        QString config;
        QStringList path;
        // Prefixed to the system-wide folders (tests); empty for the real root.
        QString systemRoot;
        // This process's: HOME, XDG_CONFIG_HOME (or ~/.config) and PATH.
        static UserFolders current();
    };

    static QString folderOf(const Browser &browser, const UserFolders &folders, const QString &relative);
    // The browsers found for this user: their folder exists or a program of theirs is on PATH.
    static QList<Browser> found(const UserFolders &folders);
    // Whether a manifest installed for every user (the package's) lets the browser start our host program.
    static bool servedSystemWide(const Browser &browser, const UserFolders &folders);
    // Writes the manifest for every browser found that no system-wide manifest serves (a build run from the source
    // tree; unchanged files are left alone), and removes the manifests of ours in the user's folders that name a
    // program no longer there (an app removed since). Returns the browsers written for.
    static QList<Browser> writeForUser(const UserFolders &folders, const QString &hostPath);
};

} // namespace halvane

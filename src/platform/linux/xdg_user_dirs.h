#pragma once

#include <QString>

namespace halvane {

// The desktop's named folders, as `xdg-user-dir` reads them: `user-dirs.dirs` in the XDG config folder, lines such
// as XDG_DOCUMENTS_DIR="$HOME/Documents". A folder that is not named there, names home itself, or does not exist
// falls back to the home folder; nothing is ever created.
class XdgUserDirs {
public:
    // `configHome` and `home` default to the process's XDG config folder and home folder.
    XdgUserDirs(QString configHome = {}, QString home = {});

    // The folder for `name` ("DOCUMENTS", "DOWNLOAD", ...), or home.
    QString folder(const QString &name) const;
    QString documents() const { return folder(QStringLiteral("DOCUMENTS")); }

    // The value of one `XDG_<name>_DIR=` line, shell quoting and "$HOME" undone; empty when the line is missing or
    // cannot be read.
    static QString parseValue(const QString &fileText, const QString &name, const QString &home);

private:
    QString m_configHome;
    QString m_home;
};

} // namespace halvane

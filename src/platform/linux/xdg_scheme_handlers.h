#pragma once

#include <QStringList>

namespace halvane {

// Whether the desktop has an application registered for a URL scheme (a "x-scheme-handler/<scheme>" association),
// looked up in the XDG mimeapps.list files and the applications' desktop entries, without starting anything.
class XdgSchemeHandlers {
public:
    explicit XdgSchemeHandlers(QStringList configDirs = defaultConfigDirs(),
                               QStringList applicationDirs = defaultApplicationDirs());

    // $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS.
    static QStringList defaultConfigDirs();
    static QStringList defaultApplicationDirs();

    bool hasHandler(const QString &scheme) const;

private:
    bool desktopEntryExists(const QString &id) const;

    QStringList m_configDirs;
    QStringList m_applicationDirs;
};

} // namespace halvane

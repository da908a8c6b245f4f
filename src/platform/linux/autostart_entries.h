#pragma once

#include "platform/script_runner.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvane {

// The user's login items on Linux: the application entries of the XDG autostart directories, the user's
// ($XDG_CONFIG_HOME/autostart) before the system's ($XDG_CONFIG_DIRS/autostart, /etc/xdg/autostart by default). An
// entry in an earlier directory replaces one with the same file name in a later one, so a user's copy with
// Hidden=true switches a system entry off. Entries that are hidden, switched off (X-GNOME-Autostart-enabled=false) or
// not meant for the current desktop (OnlyShowIn / NotShowIn against $XDG_CURRENT_DESKTOP) do not start and are left
// out. The Linux script runner answers System Events' login-item query with their names.
class AutostartEntries {
public:
    struct Entry {
        QString desktopFileId; // the file name, e.g. "org.gnome.Software.desktop"
        QString name;          // Name, or the file id without ".desktop" when it has none
        bool operator==(const Entry &) const = default;
    };

    explicit AutostartEntries(QStringList directories = defaultDirectories(),
                              QStringList currentDesktops = currentDesktopNames())
        : m_directories(std::move(directories)), m_desktops(std::move(currentDesktops)) {}

    // $XDG_CONFIG_HOME/autostart.
    static QString defaultDirectory();
    // The user's directory, then each of $XDG_CONFIG_DIRS (or /etc/xdg) with "/autostart".
    static QStringList defaultDirectories();
    // $XDG_CURRENT_DESKTOP split at ":".
    static QStringList currentDesktopNames();
    // The System Events query for the names of every login item, exactly as sent.
    static QString loginItemNamesQuery();

    // The entries that start at login, in file-name order.
    QList<Entry> entries() const;
    QStringList names() const;
    // The query's answer: a list of the names as text.
    ScriptValue loginItemNames() const;
    // For a script runner: the answer when `source` is the login-item query (read from the default directories),
    // none for any other script.
    static std::optional<ScriptOutcome> answerLoginItemsQuery(const QString &source);

private:
    QStringList m_directories;
    QStringList m_desktops;
};

} // namespace halvane

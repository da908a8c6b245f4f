#pragma once

#include "platform/login_items.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace halvane {

// The user's login items on Linux: the application entries of the XDG autostart directories, the user's
// ($XDG_CONFIG_HOME/autostart) before the system's ($XDG_CONFIG_DIRS/autostart, /etc/xdg/autostart by default). An
// entry in an earlier directory replaces one with the same file name in a later one, so a user's copy with
// Hidden=true switches a system entry off. Entries that are hidden, switched off (X-GNOME-Autostart-enabled=false) or
// not meant for the current desktop (OnlyShowIn / NotShowIn against $XDG_CURRENT_DESKTOP) do not start and are left
// out.
class AutostartEntries final : public LoginItems {
public:
    // The file name (e.g. "org.gnome.Software.desktop") and the entry's Name, or the file id without ".desktop" when
    // it has none.
    using Entry = LoginItems::Item;

    explicit AutostartEntries(QStringList directories = defaultDirectories(),
                              QStringList currentDesktops = currentDesktopNames())
        : m_directories(std::move(directories)), m_desktops(std::move(currentDesktops)) {}

    // $XDG_CONFIG_HOME/autostart.
    static QString defaultDirectory();
    // The user's directory, then each of $XDG_CONFIG_DIRS (or /etc/xdg) with "/autostart".
    static QStringList defaultDirectories();
    // $XDG_CURRENT_DESKTOP split at ":".
    static QStringList currentDesktopNames();

    // The entries that start at login, in file-name order.
    QList<Entry> entries() const;
    QStringList names() const;
    QList<Item> loginItems() const override { return entries(); }

private:
    QStringList m_directories;
    QStringList m_desktops;
};

} // namespace halvane

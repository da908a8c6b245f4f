#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace halvane {

// The applications' desktop entries of the XDG data dirs (and Flatpak exports), indexed by what a running process
// shows of itself: its executable, its program name, its window class.
class DesktopEntryIndex {
public:
    struct Entry {
        QString id;      // "org.gnome.Nautilus" for .../applications/org.gnome.Nautilus.desktop
        QString name;    // localized Name, may be empty
        QString program; // canonical path of Exec's program (or TryExec), empty when it cannot be found
        bool isApplication = false;
        bool noDisplay = false;
        bool terminal = false; // runs inside a terminal: a command-line program, not a windowed app
    };

    // `later`: nothing is read until reload() is called.
    enum class Reading { now, later };

    explicit DesktopEntryIndex(QStringList applicationDirs = defaultApplicationDirs(), Reading reading = Reading::now);

    // $XDG_DATA_HOME/applications first, then $XDG_DATA_DIRS and the Flatpak export dirs.
    static QStringList defaultApplicationDirs();
    const QStringList &applicationDirs() const { return m_dirs; }

    void reload();

    const Entry *byId(const QString &id) const;
    // By canonical executable path, then by a program dir that belongs to one app (/opt/slack/...).
    const Entry *byExecutable(const QString &canonicalPath) const;
    // By program file name or window class (lower case).
    const Entry *byProgramName(const QString &name) const;

    const QList<Entry> &entries() const { return m_entries; }

private:
    void add(const QString &path, const QString &id);

    QStringList m_dirs;
    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_byId;
    QHash<QString, qsizetype> m_byExecutable;
    QHash<QString, qsizetype> m_byDir;
    QHash<QString, qsizetype> m_byName;
};

} // namespace halvane

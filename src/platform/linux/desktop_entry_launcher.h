#pragma once

#include "platform/app_launcher.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>

namespace halvane {

class Scheduler;
class Workspace;

// Installed applications as desktop entries of the XDG data dirs: found by the bundle identifier the workspace gives
// each entry, opened by the entry's Exec line split into program and arguments and started directly (no shell).
class DesktopEntryLauncher final : public AppLauncher {
public:
    DesktopEntryLauncher(Workspace &workspace, Scheduler &scheduler, QStringList applicationDirs);

    std::optional<AppLocation> locate(const QString &appId) override;
    void open(const AppLocation &location, Completion done) override;

    // The program and arguments the entry at `path` starts, or the reason it cannot be started.
    struct Command {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    static std::optional<Command> command(const QString &path, QString *error);

private:
    void reindex();

    Workspace &m_workspace;
    Scheduler &m_scheduler;
    QStringList m_dirs;
    QHash<QString, AppLocation> m_byIdentifier;
    QElapsedTimer m_indexed;
};

} // namespace halvane

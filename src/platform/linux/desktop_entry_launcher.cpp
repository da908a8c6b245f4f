/*
 * Finds and starts installed applications through their desktop entries. locate looks an app id up
 * in a table that reindex fills from the top level of each application dir, keyed by the
 * identifier the workspace derives from each file name. open turns the entry at a location into a
 * Command and starts it detached, then hands the outcome to done through the scheduler. The table
 * is built on the first locate and rebuilt on a miss once it is older than staleIndexMs.
 */
#include "platform/linux/desktop_entry_launcher.h"

#include "platform/linux/desktop_entry_file.h"
#include "platform/linux/desktop_exec.h"
#include "platform/scheduler.h"
#include "platform/workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace halvane {

namespace {
// An application installed a moment ago is found by the next look-up after this long.
constexpr qint64 staleIndexMs = 2000;
} // namespace

DesktopEntryLauncher::DesktopEntryLauncher(Workspace &workspace, Scheduler &scheduler, QStringList applicationDirs)
    : m_workspace(workspace), m_scheduler(scheduler), m_dirs(std::move(applicationDirs)) {}

// The file name is marked as seen before the file is read, so an earlier dir's unreadable, hidden
// or non-application entry still masks the same name in later dirs. Files are taken in name order;
// when two file names give one identifier, the first keeps it.
void DesktopEntryLauncher::reindex() {
    m_byIdentifier.clear();
    QSet<QString> seenFiles;
    for (const QString &path : std::as_const(m_dirs)) {
        const QDir dir(path);
        for (const QString &fileName :
             dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDir::Name)) {
            // The first dir that has a file id decides for it, as the inventory reads them.
            if (seenFiles.contains(fileName))
                continue;
            seenFiles.insert(fileName);
            const auto entry = DesktopEntryFile::read(dir.filePath(fileName));
            if (!entry || !entry->isApplication() || entry->isTrue(QStringLiteral("Hidden")))
                continue;
            const QString identifier = m_workspace.appIdForDesktopEntry(fileName);
            if (identifier.isEmpty() || m_byIdentifier.contains(identifier))
                continue;
            m_byIdentifier.insert(identifier, AppLocation{identifier, dir.filePath(fileName),
                                                          entry->value(QStringLiteral("Icon")).value_or(QString())});
        }
    }
    // Restarting the timer records when the table was built; locate compares against it.
    m_indexed.start();
}

std::optional<AppLocation> DesktopEntryLauncher::locate(const QString &appId) {
    if (!m_indexed.isValid())
        reindex();
    auto it = m_byIdentifier.constFind(appId);
    // A miss rescans at most once per staleIndexMs, so repeated look-ups of an unknown id within
    // two seconds do not each walk the dirs.
    if (it == m_byIdentifier.cend() && m_indexed.elapsed() > staleIndexMs) {
        reindex();
        it = m_byIdentifier.constFind(appId);
    }
    if (it == m_byIdentifier.cend())
        return std::nullopt;
    return *it;
}

// The checks run in order: a readable application entry, not a terminal program, a splittable
// Exec, then an executable program. The first one that fails sets *error, when error is non-null,
// and returns nothing.
std::optional<DesktopEntryLauncher::Command> DesktopEntryLauncher::command(const QString &path, QString *error) {
    const auto fail = [error](const QString &reason) -> std::optional<Command> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const auto entry = DesktopEntryFile::read(path);
    if (!entry || !entry->isApplication())
        return fail(QStringLiteral("The application's desktop entry cannot be read."));
    if (entry->isTrue(QStringLiteral("Terminal")))
        return fail(QStringLiteral("The application runs in a terminal."));
    const auto words = DesktopExec::split(entry->value(QStringLiteral("Exec")).value_or(QString()));
    if (!words)
        return fail(QStringLiteral("The application's desktop entry has no usable Exec line."));
    // split never returns an empty list, so first() always has a word; a relative name is then
    // looked up in PATH.
    QString program = words->first();
    if (!QFileInfo(program).isAbsolute())
        program = QStandardPaths::findExecutable(program);
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return fail(QStringLiteral("The application's program cannot be found."));
    // The entry's Path key becomes the working directory. When it is absent the value is empty,
    // and startDetached keeps the caller's working directory.
    return Command{program, words->mid(1), entry->value(QStringLiteral("Path")).value_or(QString())};
}

void DesktopEntryLauncher::open(const AppLocation &location, Completion done) {
    QString error;
    std::optional<QString> result;
    if (const auto cmd = command(location.path, &error)) {
        if (!QProcess::startDetached(cmd->program, cmd->arguments, cmd->workingDirectory))
            result = QStringLiteral("The application could not be started.");
    } else {
        result = error;
    }
    // The outcome, empty on success or else a reason, goes to done through the scheduler with a
    // zero delay rather than by a direct call from open.
    m_scheduler.after(0, [done = std::move(done), result] {
        if (done)
            done(result);
    });
}

} // namespace halvane

#pragma once

#include "session/task_item.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace halvane {

class Clock;
class ScriptRunner;

// The four exports of the checklist window. Reminders and Notes get their Apple Event scripts through the script
// runner; where the runner says the application does not exist here, the same checklist goes to the system's own
// counterpart instead: an iCalendar file of to-dos and a Markdown note, saved in the documents folder and shown in
// the file manager (never opened: the application registered for the file may be one the dive blocks). Things is
// offered only where something handles its URLs. Every export that fails tells the user once; none changes the
// checklist.
class TaskExporter {
public:
    enum class Target { reminders, notes, things, text };

    struct Environment {
        ScriptRunner &scripts;
        const Clock &clock;
        // Where exported files go; created when missing.
        std::function<QString()> documentsFolder;
        // Opens a URL with the desktop's handler; false when nothing could take it.
        std::function<bool(const QUrl &)> openUrl;
        // Whether an application is registered for a URL scheme.
        std::function<bool(const QString &scheme)> hasSchemeHandler;
        std::function<void(const QString &text)> setClipboardText;
        // Tells the user what became of an export: a failure, or where a file went.
        std::function<void(const QString &message, bool isError)> tellUser;
        // Scripts to applications this system lacks go to the counterparts above.
        bool useLinuxCounterparts = true;
        // Shows a saved file to the user without opening it.
        std::function<void(const QString &path)> showFile;
    };

    struct Entry {
        Target target;
        QString label;
        QString symbol;
    };

    explicit TaskExporter(Environment environment);

    // The menu's entries, in order, as they apply here (the divider goes before "Copy as Text").
    QList<Entry> entries() const;

    void run(Target target, const QString &title, const QList<TaskItem> &tasks);
    void exportToReminders(const QString &title, const QList<TaskItem> &tasks);
    void exportToNotes(const QString &title, const QList<TaskItem> &tasks);
    void exportToThings(const QString &title, const QList<TaskItem> &tasks);
    void copyAsText(const QString &title, const QList<TaskItem> &tasks);

private:
    // Runs one script. True when it succeeded; false after telling the user; none when the application does not
    // exist here and the counterpart should take over.
    std::optional<bool> runScript(const QString &source, const QString &appName);
    void saveAndShow(const QString &title, const QString &suffix, const QByteArray &contents, const QString &kind);

    Environment m_env;
};

} // namespace halvane

#pragma once

#include "platform/checklist_files.h"
#include "session/task_item.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace halvane {

class Clock;

// The four exports of the checklist window: calendar tasks (an iCalendar file of to-dos) and a note (Markdown), each
// saved as a new file and shown to the user, never opened (the application registered for the file may be one the
// dive blocks); Things, offered only where something handles its URLs; and the clipboard. Every export that fails
// tells the user once; none changes the checklist.
class TaskExporter {
public:
    enum class Target { reminders, notes, things, text };

    struct Environment {
        ChecklistFiles &files;
        const Clock &clock;
        // Opens a URL with the desktop's handler; false when nothing could take it.
        std::function<bool(const QUrl &)> openUrl;
        // Whether an application is registered for a URL scheme.
        std::function<bool(const QString &scheme)> hasSchemeHandler;
        std::function<void(const QString &text)> setClipboardText;
        // Tells the user what became of an export: a failure, or where a file went.
        std::function<void(const QString &message, bool isError)> tellUser;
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
    void saveAndShow(const QString &title, ChecklistFiles::Kind kind, const QByteArray &contents, const QString &what);

    Environment m_env;
};

} // namespace halvane

/*
 * Carries out the checklist window's export menu through an injected Environment of file store,
 * clock and desktop callbacks. entries() builds the menu for the current environment, and run()
 * dispatches a chosen entry. The calendar and Markdown exports build bytes with task_export and
 * hand them to saveAndShow, which saves the file, logs the outcome and reports to the user. Things
 * goes through a URL, and text goes to the clipboard.
 */
#include "ui/in_dive/task_exporter.h"

#include "platform/clock.h"
#include "platform/log.h"
#include "ui/in_dive/task_export_formats.h"

#include <QDir>
#include <QUuid>

namespace halvane {

TaskExporter::TaskExporter(Environment environment) : m_env(std::move(environment)) {}

QList<TaskExporter::Entry> TaskExporter::entries() const {
    QList<Entry> entries;
    entries << Entry{Target::reminders, QStringLiteral("Save as Calendar Tasks (.ics)"), QStringLiteral("checklist")}
            << Entry{Target::notes, QStringLiteral("Save as Markdown Note (.md)"), QStringLiteral("note.text")};
    // Things is offered only when a scheme check was provided and it reports a handler for
    // "things"; without the check, the entry is left out.
    if (m_env.hasSchemeHandler && m_env.hasSchemeHandler(QStringLiteral("things")))
        entries << Entry{Target::things, QStringLiteral("Things 3"), QStringLiteral("checkmark.circle")};
    entries << Entry{Target::text, QStringLiteral("Copy as Text"), QStringLiteral("doc.on.doc")};
    return entries;
}

void TaskExporter::run(Target target, const QString &title, const QList<TaskItem> &tasks) {
    // Every enumerator returns from its own case; there is no default branch.
    switch (target) {
    case Target::reminders:
        exportToReminders(title, tasks);
        return;
    case Target::notes:
        exportToNotes(title, tasks);
        return;
    case Target::things:
        exportToThings(title, tasks);
        return;
    case Target::text:
        copyAsText(title, tasks);
        return;
    }
}

void TaskExporter::exportToReminders(const QString &title, const QList<TaskItem> &tasks) {
    const QByteArray calendar = task_export::iCalendar(title, tasks, m_env.clock.now(), [] {
        // Each VTODO's UID is an upper-case UUID without braces followed by "@halvane".
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("@halvane");
    });
    saveAndShow(title, ChecklistFiles::Kind::calendarTasks, calendar, QStringLiteral("calendar tasks"));
}

void TaskExporter::exportToNotes(const QString &title, const QList<TaskItem> &tasks) {
    saveAndShow(title, ChecklistFiles::Kind::note, task_export::markdown(title, tasks), QStringLiteral("note"));
}

void TaskExporter::exportToThings(const QString &title, const QList<TaskItem> &tasks) {
    // StrictMode rejects malformed percent-encoding, and a URL that fails to parse is reported as
    // a failure, the same as one nothing could open.
    const QUrl url = QUrl::fromEncoded(task_export::thingsUrl(title, tasks), QUrl::StrictMode);
    if (!url.isValid() || !m_env.openUrl(url))
        m_env.tellUser(QStringLiteral("Things could not be opened to take the checklist."), true);
}

void TaskExporter::copyAsText(const QString &title, const QList<TaskItem> &tasks) {
    // A clipboard copy sends no message to the user.
    m_env.setClipboardText(task_export::plainText(title, tasks));
}

void TaskExporter::saveAndShow(const QString &title, ChecklistFiles::Kind kind, const QByteArray &contents,
                               const QString &what) {
    const ChecklistFiles::Saved saved = m_env.files.save(kind, title, contents);
    // A save without a path is a failure; the file store's error text goes both to the log and
    // into the message.
    if (!saved.path) {
        Log::line(QStringLiteral("❌ Export failed: ") + saved.error);
        m_env.tellUser(QStringLiteral("The %1 could not be saved. %2").arg(what, saved.error), true);
        return;
    }
    Log::line(QStringLiteral("✅ Exported checklist to ") + Log::printable(*saved.path));
    m_env.tellUser(QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(*saved.path)), false);
    // The file is only revealed after the success message is sent, not opened.
    m_env.files.show(*saved.path);
}

} // namespace halvane

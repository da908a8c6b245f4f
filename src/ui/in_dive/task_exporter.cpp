#include "ui/in_dive/task_exporter.h"

#include "platform/clock.h"
#include "platform/linux/linux_script_runner.h"
#include "platform/log.h"
#include "platform/script_runner.h"
#include "platform/linux/export_file_writer.h"
#include "ui/in_dive/task_export_formats.h"

#include <QDir>
#include <QUuid>

namespace halvane {

TaskExporter::TaskExporter(Environment environment) : m_env(std::move(environment)) {}

QList<TaskExporter::Entry> TaskExporter::entries() const {
    QList<Entry> entries;
    if (m_env.useLinuxCounterparts) {
        entries << Entry{Target::reminders, QStringLiteral("Save as Calendar Tasks (.ics)"),
                         QStringLiteral("checklist")}
                << Entry{Target::notes, QStringLiteral("Save as Markdown Note (.md)"), QStringLiteral("note.text")};
    } else {
        entries << Entry{Target::reminders, QStringLiteral("Apple Reminders"), QStringLiteral("checklist")}
                << Entry{Target::notes, QStringLiteral("Apple Notes"), QStringLiteral("note.text")};
    }
    if (!m_env.useLinuxCounterparts || (m_env.hasSchemeHandler && m_env.hasSchemeHandler(QStringLiteral("things"))))
        entries << Entry{Target::things, QStringLiteral("Things 3"), QStringLiteral("checkmark.circle")};
    entries << Entry{Target::text, QStringLiteral("Copy as Text"), QStringLiteral("doc.on.doc")};
    return entries;
}

void TaskExporter::run(Target target, const QString &title, const QList<TaskItem> &tasks) {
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

std::optional<bool> TaskExporter::runScript(const QString &source, const QString &appName) {
    const ScriptOutcome outcome = m_env.scripts.run(source);
    switch (outcome.kind) {
    case ScriptOutcome::Kind::Succeeded:
        return true;
    case ScriptOutcome::Kind::NotCreated:
        m_env.tellUser(QStringLiteral("The export to %1 could not be prepared.").arg(appName), true);
        return false;
    case ScriptOutcome::Kind::Failed:
        break;
    }
    if (m_env.useLinuxCounterparts && outcome.errorNumber == LinuxScriptRunner::errorAppNotRunning)
        return std::nullopt;
    // Here the exports go to this desktop's own apps, not through Apple Events.
    if (m_env.useLinuxCounterparts)
        Log::line(QStringLiteral("Export to %1 failed (%2): ")
                      .arg(appName, QString::number(outcome.errorNumber.value_or(0))) +
                  Log::printable(outcome.errorMessage.value_or(QStringLiteral("no message"))));
    else
        Log::line(QStringLiteral("AppleScript error: ") + outcome.errorDescription());
    m_env.tellUser(QStringLiteral("The export to %1 failed: %2")
                       .arg(appName, outcome.errorMessage.value_or(QStringLiteral("the application refused it"))),
                   true);
    return false;
}

void TaskExporter::exportToReminders(const QString &title, const QList<TaskItem> &tasks) {
    if (runScript(task_export::remindersScript(title, tasks), QStringLiteral("Reminders")).has_value())
        return;
    const QByteArray calendar = task_export::iCalendar(title, tasks, m_env.clock.now(), [] {
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("@halvane");
    });
    saveAndShow(title, QStringLiteral("ics"), calendar, QStringLiteral("calendar tasks"));
}

void TaskExporter::exportToNotes(const QString &title, const QList<TaskItem> &tasks) {
    if (runScript(task_export::notesScript(title, tasks), QStringLiteral("Notes")).has_value())
        return;
    saveAndShow(title, QStringLiteral("md"), task_export::markdown(title, tasks), QStringLiteral("note"));
}

void TaskExporter::exportToThings(const QString &title, const QList<TaskItem> &tasks) {
    const QUrl url = QUrl::fromEncoded(task_export::thingsUrl(title, tasks), QUrl::StrictMode);
    if (!url.isValid() || !m_env.openUrl(url))
        m_env.tellUser(QStringLiteral("Things could not be opened to take the checklist."), true);
}

void TaskExporter::copyAsText(const QString &title, const QList<TaskItem> &tasks) {
    m_env.setClipboardText(task_export::plainText(title, tasks));
}

void TaskExporter::saveAndShow(const QString &title, const QString &suffix, const QByteArray &contents,
                               const QString &kind) {
    const ExportFileWriter::Result saved = ExportFileWriter::save(m_env.documentsFolder(), title, suffix, contents);
    if (!saved.path) {
        Log::line(QStringLiteral("❌ Export failed: ") + saved.error);
        m_env.tellUser(QStringLiteral("The %1 could not be saved. %2").arg(kind, saved.error), true);
        return;
    }
    Log::line(QStringLiteral("✅ Exported checklist to ") + Log::printable(*saved.path));
    m_env.tellUser(QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(*saved.path)), false);
    if (m_env.showFile)
        m_env.showFile(*saved.path);
}

} // namespace halvane

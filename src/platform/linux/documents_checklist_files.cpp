/*
 * Picks the suffix from the checklist kind and saves through ExportFileWriter into the folder the
 * callback names when save is called. Showing is handed to the injected callback; without a
 * callback, show does nothing.
 */
#include "platform/linux/documents_checklist_files.h"

#include "platform/linux/export_file_writer.h"

namespace halvane {

ChecklistFiles::Saved DocumentsChecklistFiles::save(Kind kind, const QString &title, const QByteArray &contents) {
    const QString suffix = kind == Kind::calendarTasks ? QStringLiteral("ics") : QStringLiteral("md");
    const ExportFileWriter::Result written = ExportFileWriter::save(m_documentsFolder(), title, suffix, contents);
    return Saved{written.path, written.error};
}

void DocumentsChecklistFiles::show(const QString &path) {
    if (m_showFile)
        m_showFile(path);
}

} // namespace halvane

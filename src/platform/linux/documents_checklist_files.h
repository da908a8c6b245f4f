#pragma once

#include "platform/checklist_files.h"

#include <functional>

namespace halvane {

// Calendar tasks as an iCalendar file (.ics) and notes as Markdown (.md), each a new file in the documents folder,
// shown through the file manager.
class DocumentsChecklistFiles final : public ChecklistFiles {
public:
    DocumentsChecklistFiles(std::function<QString()> documentsFolder, std::function<void(const QString &)> showFile)
        : m_documentsFolder(std::move(documentsFolder)), m_showFile(std::move(showFile)) {}

    Saved save(Kind kind, const QString &title, const QByteArray &contents) override;
    void show(const QString &path) override;

private:
    std::function<QString()> m_documentsFolder;
    std::function<void(const QString &)> m_showFile;
};

} // namespace halvane

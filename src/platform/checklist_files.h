#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace halvane {

// Where an exported checklist goes on this desktop: a calendar file of to-dos, or a note. Each is saved as a new file
// where the user keeps documents and shown to them, never opened: the application registered for it may be one a
// dive blocks. Main thread only.
class ChecklistFiles {
public:
    enum class Kind { calendarTasks, note };
    struct Saved {
        std::optional<QString> path; // the file written; none on failure
        QString error;               // why it failed, for the user
    };

    virtual ~ChecklistFiles() = default;
    // `contents` as the file of this kind, named after `title` (iCalendar for calendar tasks, Markdown for a note).
    virtual Saved save(Kind kind, const QString &title, const QByteArray &contents) = 0;
    // Shows a saved file to the user.
    virtual void show(const QString &path) = 0;
};

} // namespace halvane

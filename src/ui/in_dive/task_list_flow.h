#pragma once

#include "session/archived_session.h"
#include "session/task_item.h"

#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace halvane {

class DiveManager;
class SessionTaskStorage;

// The rules of the task checklist window beyond layout: which checklist is shown and how it is titled and counted,
// the tabs, the bottom area, and every edit of tasks, subtasks and the archive. Rows address their item by id, so a
// row never edits or deletes another item after a deletion. The view shows this state and forwards clicks.
class TaskListFlow final : public QObject {
    Q_OBJECT

public:
    struct Tab {
        std::optional<QUuid> sessionId; // none for the current checklist
        QString name;
        bool isSelected = false;
        bool isCurrent = false;
        qint64 taskCount = 0;
        bool closable = false; // archived tabs only

        bool operator==(const Tab &) const = default;
    };

    enum class BottomArea { newTaskRow, archivedBar, empty };

    struct EmptyState {
        QString symbol;
        QString title;
        QString subtitle;

        bool operator==(const EmptyState &) const = default;
    };

    static inline const QString currentTabName = QStringLiteral("Current");

    TaskListFlow(DiveManager &engine, SessionTaskStorage &store, QObject *parent = nullptr);

    // The window came on screen: ties the current checklist to the running dive.
    void appear();

    // The archived session `selectedTabId` names, when it still exists.
    std::optional<ArchivedSession> selectedSession() const;
    // No archived tab is selected (the kind of rows, the empty state and the bottom area follow this).
    bool isCurrentSelected() const;
    QString sessionTitle() const;
    QList<TaskItem> displayedTasks() const;
    QString progressText() const;
    bool exportEnabled() const { return !displayedTasks().isEmpty(); }
    bool showsTabStrip() const;
    QList<Tab> tabs() const;
    BottomArea bottomArea() const;
    EmptyState emptyState() const;
    // The archived bar's date: abbreviated date and short time in the user's locale and zone.
    QString archivedDateText(const QLocale &locale = QLocale()) const;

    // The new-task field.
    const QString &newTaskText() const { return m_newTaskText; }
    void setNewTaskText(const QString &text);
    // The plus button is enabled for any typed text, blanks included.
    bool canPressAdd() const { return !m_newTaskText.isEmpty(); }
    // Adds the trimmed text as a task at the end; a blank entry adds nothing and keeps the text. True when added.
    bool addTask();

    // Edits of the current checklist, by id; an id that is gone changes nothing.
    void deleteTask(const QUuid &taskId);
    void toggleTaskCompletion(const QUuid &taskId);
    void toggleExpanded(const QUuid &taskId);
    void expand(const QUuid &taskId);
    // A title that is blank once trimmed is dropped and the old one stays. True when the title changed.
    bool commitTaskTitle(const QUuid &taskId, const QString &editText);
    bool addSubtask(const QUuid &taskId, const QString &text);
    void toggleSubtask(const QUuid &taskId, const QUuid &subtaskId);
    bool commitSubtaskTitle(const QUuid &taskId, const QUuid &subtaskId, const QString &editText);
    void deleteSubtask(const QUuid &taskId, const QUuid &subtaskId);

    // Tabs and the archived bar.
    void selectTab(const std::optional<QUuid> &sessionId);
    void back() { selectTab(std::nullopt); }
    void mergeToCurrent();
    void closeTab(const QUuid &sessionId);
    // A drop of text items on the tab of `tabSessionId` (none: the current tab). True when it was taken.
    bool dropOnTab(const std::optional<QUuid> &tabSessionId, const QStringList &textItems, bool fromOwnTab);

Q_SIGNALS:
    // Anything the window shows may have changed (tasks, archive, selection, the running dive).
    void changed();
    void newTaskTextChanged();
    // A task was added; the view runs its short animation for it.
    void taskAdded(const QUuid &taskId);

private:
    void followDive();
    template <typename Edit> void editTask(const QUuid &taskId, Edit edit);

    DiveManager &m_engine;
    SessionTaskStorage &m_store;
    QString m_newTaskText;
    std::optional<QUuid> m_lastDiveId;
};

// The rules of one task row that are more than layout.
namespace task_row {

QString completionSymbol(const TaskItem &task);
// "1/3 subtasks"; empty without subtasks.
QString subtaskCaption(const TaskItem &task);
// Shown under the title only while collapsed with subtasks.
bool showsCaption(const TaskItem &task);
bool showsChevron(const TaskItem &task);
QString archivedStatusSymbol(const TaskItem &task);

} // namespace task_row

} // namespace halvane

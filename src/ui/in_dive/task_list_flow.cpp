/*
 * Links the checklist window to the dive engine and the task store. It binds the store to the
 * current dive, reads what the selected tab shows and turns user actions into store writes. Every
 * edit copies the store's task list, changes the copy and writes it back whole with setTasks. A
 * selected tab id of none means the current checklist. Store and engine changes are all re-emitted
 * as one changed signal, so views refresh from a single source. appear() sets up the binding, and
 * followDive() keeps it up to date afterwards.
 */
#include "ui/in_dive/task_list_flow.h"

#include "platform/clock.h"
#include "session/dive_manager.h"
#include "session/session_task_storage.h"
#include "ui/in_dive/session_tab_drag.h"
#include "ui/in_dive/text_field_keys.h"

namespace halvane {

using text_field_keys::trimSpacesAndTabs;

TaskListFlow::TaskListFlow(DiveManager &engine, SessionTaskStorage &store, QObject *parent)
    : QObject(parent), m_engine(engine), m_store(store) {
    // All three store signals funnel into `changed`; views re-read everything rather than tracking
    // which part moved.
    connect(&m_store, &SessionTaskStorage::tasksChanged, this, &TaskListFlow::changed);
    connect(&m_store, &SessionTaskStorage::archivedSessionsChanged, this, &TaskListFlow::changed);
    connect(&m_store, &SessionTaskStorage::selectedTabIdChanged, this, &TaskListFlow::changed);
    // The engine's change may rebind the store first, so `changed` goes out after followDive.
    connect(&m_engine, &DiveManager::currentSessionChanged, this, [this] {
        followDive();
        Q_EMIT changed();
    });
}

void TaskListFlow::appear() {
    const std::optional<SessionState> &dive = m_engine.currentSession();
    // Remembering the dive id keeps followDive from restarting the same dive's checklist later.
    m_lastDiveId = dive ? std::optional(dive->id) : std::nullopt;
    if (dive)
        m_store.startSession(dive->id, dive->anchor);
    else
        m_store.startSession(std::nullopt, SessionTaskStorage::defaultSessionName);
}

void TaskListFlow::followDive() {
    // A dive that starts while the window is open gets a fresh checklist named after it, as if the window had been
    // opened during it; the end of a dive leaves the binding alone (the engine archives the checklist itself).
    const std::optional<SessionState> &dive = m_engine.currentSession();
    if (!dive || dive->id == m_lastDiveId)
        return;
    m_lastDiveId = dive->id;
    m_store.startSession(dive->id, dive->anchor);
}

std::optional<ArchivedSession> TaskListFlow::selectedSession() const {
    // A selected id that matches no archived session yields none here. In that case
    // isCurrentSelected is false too, and bottomArea gives `empty`.
    const std::optional<QUuid> id = m_store.selectedTabId();
    if (!id)
        return std::nullopt;
    for (const ArchivedSession &session : m_store.archivedSessions())
        if (session.id == *id)
            return session;
    return std::nullopt;
}

bool TaskListFlow::isCurrentSelected() const {
    return !m_store.selectedTabId().has_value();
}

QString TaskListFlow::sessionTitle() const {
    // Name fallback order: the archived session's name, then the dive's anchor, then the default
    // name.
    if (const std::optional<ArchivedSession> selected = selectedSession())
        return selected->name;
    if (const std::optional<SessionState> &dive = m_engine.currentSession())
        return dive->anchor;
    return SessionTaskStorage::defaultSessionName;
}

QList<TaskItem> TaskListFlow::displayedTasks() const {
    if (const std::optional<ArchivedSession> selected = selectedSession())
        return selected->tasks;
    return m_store.tasks();
}

QString TaskListFlow::progressText() const {
    const std::optional<ArchivedSession> selected = selectedSession();
    const qint64 total = selected ? selected->totalCount() : m_store.totalCount();
    const qint64 done = selected ? selected->completedCount() : m_store.completedCount();
    // With nothing to count, the text is empty, not "0/0"; otherwise it reads done over total,
    // such as "2/5".
    if (total < 1)
        return {};
    return QStringLiteral("%1/%2").arg(done).arg(total);
}

bool TaskListFlow::showsTabStrip() const {
    return !m_store.archivedSessions().isEmpty();
}

QList<TaskListFlow::Tab> TaskListFlow::tabs() const {
    QList<Tab> tabs;
    // With no archived sessions there is no strip, and so not even a tab for the current
    // checklist.
    if (!showsTabStrip())
        return tabs;
    const std::optional<QUuid> selected = m_store.selectedTabId();
    const std::optional<SessionState> &dive = m_engine.currentSession();
    // The current tab always comes first with no id. Its last flag is false, whereas every
    // archived tab has it set.
    tabs.append(Tab{std::nullopt, dive ? dive->anchor : currentTabName, !selected, true, m_store.totalCount(), false});
    for (const ArchivedSession &session : m_store.archivedSessions())
        tabs.append(Tab{session.id, session.name, selected == session.id, false, session.totalCount(), true});
    return tabs;
}

TaskListFlow::BottomArea TaskListFlow::bottomArea() const {
    if (isCurrentSelected())
        return BottomArea::newTaskRow;
    // A selected id that matches no archived session shows nothing at the bottom.
    return selectedSession() ? BottomArea::archivedBar : BottomArea::empty;
}

TaskListFlow::EmptyState TaskListFlow::emptyState() const {
    if (isCurrentSelected())
        return {QStringLiteral("checklist"), QStringLiteral("No tasks yet"),
                QStringLiteral("Add tasks to track what you need to do")};
    return {QStringLiteral("archivebox"), QStringLiteral("No tasks in this session"),
            QStringLiteral("This archived session had no tasks")};
}

QString TaskListFlow::archivedDateText(const QLocale &locale) const {
    const std::optional<ArchivedSession> selected = selectedSession();
    if (!selected)
        return {};
    // Shown in the clock's time zone, not the session's stored one.
    const QDateTime local = selected->date.toTimeZone(m_engine.clock().timeZone());
    // The locale's long date without the weekday and with abbreviated month names ("Mar 10, 2026").
    QString dateFormat = locale.dateFormat(QLocale::LongFormat);
    // The three removals cover "dddd" followed by a comma, by a space, or by nothing; a long
    // format such as "dddd, MMMM d, yyyy" ends up as "MMM d, yyyy".
    dateFormat.remove(QStringLiteral("dddd, ")).remove(QStringLiteral("dddd ")).remove(QStringLiteral("dddd"));
    dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // The short time without seconds, which some locales' short format carries.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // For example, "h:mm:ss AP" becomes "h:mm AP"; trimmed() above removes any space left at the
    // edges of the date format.
    timeFormat.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
    return locale.toString(local.date(), dateFormat.trimmed()) + QStringLiteral(" at ") +
           locale.toString(local.time(), timeFormat);
}

void TaskListFlow::setNewTaskText(const QString &text) {
    // Emits only on a real change, so writing back the same text causes no signal loop.
    if (text == m_newTaskText)
        return;
    m_newTaskText = text;
    Q_EMIT newTaskTextChanged();
}

bool TaskListFlow::addTask() {
    const QString title = trimSpacesAndTabs(m_newTaskText);
    // A blank title returns false and leaves the typed text in place.
    if (title.isEmpty())
        return false;
    TaskItem task;
    task.title = title;
    QList<TaskItem> tasks = m_store.tasks();
    tasks.append(task);
    m_store.setTasks(std::move(tasks));
    setNewTaskText(QString());
    // The signal carries the id of the local item, which the appended copy shares.
    Q_EMIT taskAdded(task.id);
    return true;
}

template <typename Edit> void TaskListFlow::editTask(const QUuid &taskId, Edit edit) {
    QList<TaskItem> tasks = m_store.tasks();
    for (TaskItem &task : tasks) {
        // Only the first task with this id is edited; an unknown id writes nothing back to the
        // store.
        if (task.id == taskId) {
            edit(task);
            m_store.setTasks(std::move(tasks));
            return;
        }
    }
}

void TaskListFlow::deleteTask(const QUuid &taskId) {
    QList<TaskItem> tasks = m_store.tasks();
    // The list is written back even when no task matched.
    tasks.removeIf([&](const TaskItem &task) { return task.id == taskId; });
    m_store.setTasks(std::move(tasks));
}

void TaskListFlow::toggleTaskCompletion(const QUuid &taskId) {
    editTask(taskId, [](TaskItem &task) {
        task.isCompleted = !task.isCompleted;
        // Completing cascades down to every subtask; re-opening leaves the subtasks as they are.
        if (task.isCompleted)
            for (SubTask &subtask : task.subtasks)
                subtask.isCompleted = true;
    });
}

void TaskListFlow::toggleExpanded(const QUuid &taskId) {
    editTask(taskId, [](TaskItem &task) { task.isExpanded = !task.isExpanded; });
}

void TaskListFlow::expand(const QUuid &taskId) {
    editTask(taskId, [](TaskItem &task) { task.isExpanded = true; });
}

bool TaskListFlow::commitTaskTitle(const QUuid &taskId, const QString &editText) {
    const QString title = trimSpacesAndTabs(editText);
    // Returns true only when the stored title actually differed; a blank edit text returns false
    // and leaves the old title.
    bool changed = false;
    if (!title.isEmpty())
        editTask(taskId, [&](TaskItem &task) {
            changed = task.title != title;
            task.title = title;
        });
    return changed;
}

bool TaskListFlow::addSubtask(const QUuid &taskId, const QString &text) {
    const QString title = trimSpacesAndTabs(text);
    // Stays false for a blank text or an unknown task id.
    bool added = false;
    if (!title.isEmpty())
        editTask(taskId, [&](TaskItem &task) {
            SubTask subtask;
            subtask.title = title;
            task.subtasks.append(subtask);
            added = true;
        });
    return added;
}

void TaskListFlow::toggleSubtask(const QUuid &taskId, const QUuid &subtaskId) {
    editTask(taskId, [&](TaskItem &task) {
        // Every subtask with this id under the task is flipped.
        for (SubTask &subtask : task.subtasks)
            if (subtask.id == subtaskId)
                subtask.isCompleted = !subtask.isCompleted;
    });
}

bool TaskListFlow::commitSubtaskTitle(const QUuid &taskId, const QUuid &subtaskId, const QString &editText) {
    const QString title = trimSpacesAndTabs(editText);
    bool changed = false;
    if (!title.isEmpty())
        editTask(taskId, [&](TaskItem &task) {
            for (SubTask &subtask : task.subtasks)
                if (subtask.id == subtaskId) {
                    // The result reports whether any stored title differed; a blank edit text
                    // changes nothing.
                    changed = subtask.title != title;
                    subtask.title = title;
                }
        });
    return changed;
}

void TaskListFlow::deleteSubtask(const QUuid &taskId, const QUuid &subtaskId) {
    editTask(taskId, [&](TaskItem &task) {
        task.subtasks.removeIf([&](const SubTask &subtask) { return subtask.id == subtaskId; });
    });
}

void TaskListFlow::selectTab(const std::optional<QUuid> &sessionId) {
    // None selects the current checklist.
    m_store.setSelectedTabId(sessionId);
}

void TaskListFlow::mergeToCurrent() {
    // Only an existing archived selection is merged into the current checklist; with the current
    // tab selected, nothing happens.
    if (const std::optional<ArchivedSession> selected = selectedSession())
        m_store.mergeSession(selected->id, std::nullopt);
}

void TaskListFlow::closeTab(const QUuid &sessionId) {
    m_store.deleteArchivedSession(sessionId);
}

bool TaskListFlow::dropOnTab(const std::optional<QUuid> &tabSessionId, const QStringList &textItems, bool fromOwnTab) {
    // Checking the payload, its source and the target tab is left to session_tab_drag; a refused
    // drop returns false without touching the store.
    const std::optional<QUuid> source = session_tab_drag::acceptedDrop(textItems, fromOwnTab, tabSessionId);
    if (!source)
        return false;
    // The dragged session is merged into the tab's session, where a tab with no id stands for the
    // current checklist.
    m_store.mergeSession(*source, tabSessionId);
    return true;
}

namespace task_row {

QString completionSymbol(const TaskItem &task) {
    if (task.isCompleted)
        return QStringLiteral("checkmark.circle.fill");
    // Three states: filled check when completed, a dotted circle when there are open subtasks, a
    // plain circle otherwise.
    return task.subtasks.isEmpty() ? QStringLiteral("circle") : QStringLiteral("circle.dotted");
}

QString subtaskCaption(const TaskItem &task) {
    if (task.subtasks.isEmpty())
        return {};
    const auto done = std::count_if(task.subtasks.cbegin(), task.subtasks.cend(),
                                    [](const SubTask &subtask) { return subtask.isCompleted; });
    // For example, two of three done gives "2/3 subtasks".
    return QStringLiteral("%1/%2 subtasks").arg(done).arg(task.subtasks.size());
}

bool showsCaption(const TaskItem &task) {
    // The caption is hidden while expanded, because the subtask rows are visible then.
    return !task.subtasks.isEmpty() && !task.isExpanded;
}

bool showsChevron(const TaskItem &task) {
    return !task.subtasks.isEmpty();
}

QString archivedStatusSymbol(const TaskItem &task) {
    // Archived rows use the same three-state symbol as live rows.
    return completionSymbol(task);
}

} // namespace task_row

} // namespace halvane

#include "session/task_history_manager.h"

#include "platform/stored_json.h"
#include "platform/user_defaults.h"

namespace halvane {

TaskHistoryManager::TaskHistoryManager(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults) {
    loadHistory();
}

void TaskHistoryManager::setHistory(QList<TaskHistoryEntry> history) {
    m_history = std::move(history);
    Q_EMIT historyChanged();
}

void TaskHistoryManager::loadHistory() {
    // One unreadable entry makes the whole stored history unreadable; it is then kept aside, not dropped.
    if (std::optional<QList<TaskHistoryEntry>> stored =
            stored::loadList<TaskHistoryEntry>(m_defaults, userDefaultsKey()))
        setHistory(std::move(*stored));
}

void TaskHistoryManager::saveHistory() {
    stored::saveList(m_defaults, userDefaultsKey(), m_history);
}

void TaskHistoryManager::addEntry(TaskHistoryEntry entry) {
    QList<TaskHistoryEntry> history = m_history;
    const QString task = entry.task.toLower();
    const auto same = std::find_if(history.begin(), history.end(),
                                   [&task](const TaskHistoryEntry &old) { return old.task.toLower() == task; });
    if (same != history.end())
        history.erase(same);
    history.prepend(std::move(entry));
    if (history.size() > maxHistoryItems)
        history.resize(maxHistoryItems);
    setHistory(std::move(history));
    saveHistory();
}

void TaskHistoryManager::removeEntry(const QUuid &id) {
    QList<TaskHistoryEntry> history = m_history;
    history.removeIf([&id](const TaskHistoryEntry &entry) { return entry.id == id; });
    setHistory(std::move(history));
    saveHistory();
}

void TaskHistoryManager::clearHistory() {
    setHistory({});
    saveHistory();
}

} // namespace halvane

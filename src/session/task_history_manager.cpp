#include "session/task_history_manager.h"

#include "platform/stored_json.h"
#include "platform/user_defaults.h"

#include <algorithm>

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
    // Built from the entries that stay: an older entry for the same task past the cap would go with the rest, so a
    // long stored history costs the start of a dive no more than a short one.
    const QString task = entry.task.toLower();
    QList<TaskHistoryEntry> history;
    history.reserve(std::min<qsizetype>(m_history.size() + 1, maxHistoryItems));
    history.append(std::move(entry));
    bool sameDropped = false;
    for (const TaskHistoryEntry &old : m_history) {
        if (history.size() >= maxHistoryItems)
            break;
        if (!sameDropped && old.task.toLower() == task) {
            sameDropped = true;
            continue;
        }
        history.append(old);
    }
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

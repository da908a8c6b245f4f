#pragma once

#include "platform/shared_instance.h"

#include "session/task_history_entry.h"

#include <QList>
#include <QObject>

namespace halvane {

class UserDefaults;

// The last tasks the user dived into, newest first, kept under "taskHistory". Screens may also assign `history`
// themselves and then call saveHistory().
class TaskHistoryManager : public QObject, public SharedInstance<TaskHistoryManager> {
    Q_OBJECT
    Q_PROPERTY(QList<TaskHistoryEntry> history READ history WRITE setHistory NOTIFY historyChanged)
public:
    static constexpr qint64 maxHistoryItems = 20;
    static QString userDefaultsKey() { return QStringLiteral("taskHistory"); }

    // Loads the stored history at once.
    explicit TaskHistoryManager(UserDefaults &defaults, QObject *parent = nullptr);

    const QList<TaskHistoryEntry> &history() const { return m_history; }
    void setHistory(QList<TaskHistoryEntry> history);

    void loadHistory();
    void saveHistory();

    // Replaces an older entry of the same task (ignoring case), puts the new one first and keeps the newest 20.
    void addEntry(TaskHistoryEntry entry);
    void removeEntry(const QUuid &id);
    void clearHistory();

Q_SIGNALS:
    void historyChanged();

private:
    UserDefaults &m_defaults;
    QList<TaskHistoryEntry> m_history;
};

} // namespace halvane

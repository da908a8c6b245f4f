/*
 * Backs the dock's start surface, exposing recent history entries and saved sessions. Edits are
 * passed through to the history manager and the saved-sessions store. History changes are
 * forwarded as historyChanged. The saved list is held here, and savedSessionsChanged fires only
 * when its records really change.
 */
#include "ui/dock/dock_surface_model.h"
#include "ui/common/counted_text.h"

#include "session/saved_sessions_store.h"
#include "session/task_history_manager.h"

namespace halvane {

namespace {

// Modes compare by id alone; the screen must notice any change of a listed record.
bool sameRecords(const QList<DiveMode> &a, const QList<DiveMode> &b) {
    // Records are compared position by position as JSON, so a reordering counts as a change.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).toJson() != b.at(i).toJson())
            return false;
    return true;
}

} // namespace

DockSurfaceModel::DockSurfaceModel(TaskHistoryManager &history, SavedSessionsStore &savedSessions, QObject *parent)
    : QObject(parent), m_history(history), m_store(savedSessions) {
    connect(&m_history, &TaskHistoryManager::historyChanged, this, &DockSurfaceModel::historyChanged);
}

QString DockSurfaceModel::durationText(const DiveMode &mode, const QString &openEndedWord) {
    // Under one minute shows the open-ended word; 25 minutes gives "25m".
    return mode.durationMinutes < 1 ? openEndedWord : QStringLiteral("%1m").arg(mode.durationMinutes);
}

std::optional<QString> DockSurfaceModel::sitesText(const TaskHistoryEntry &entry) {
    if (entry.blockedDomains.isEmpty())
        return std::nullopt;
    return countedText(entry.blockedDomains.size(), QStringLiteral("site"), QStringLiteral("sites"));
}

QList<TaskHistoryEntry> DockSurfaceModel::recentEntries() const {
    // Returns the first recentLimit entries, or all of them if there are fewer.
    return m_history.history().mid(0, recentLimit);
}

void DockSurfaceModel::clearHistory() {
    m_history.clearHistory();
}

void DockSurfaceModel::removeHistoryEntry(const QUuid &id) {
    m_history.removeEntry(id);
}

void DockSurfaceModel::loadSavedSessions() {
    // A failed load leaves the current list untouched.
    if (std::optional<QList<DiveMode>> stored = m_store.load())
        setSavedSessions(std::move(*stored));
}

void DockSurfaceModel::deleteSavedSession(const QUuid &id) {
    // The list the store returns after the removal replaces the held one.
    setSavedSessions(m_store.removeAll(id));
}

void DockSurfaceModel::setSavedSessions(QList<DiveMode> sessions) {
    if (sameRecords(sessions, m_savedSessions))
        return;
    m_savedSessions = std::move(sessions);
    emit savedSessionsChanged();
}

} // namespace halvane

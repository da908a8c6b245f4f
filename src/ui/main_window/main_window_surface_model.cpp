/*
 * Adapts the task history manager and the saved-sessions store for the home screen. History
 * changes are passed on as this object's own historyChanged signal. Saved sessions are kept as a
 * cached list, replaced only through setSavedSessions, which emits savedSessionsChanged only when
 * the records actually differ. The text helpers are static and need no instance.
 */
#include "ui/main_window/main_window_surface_model.h"

#include "blocking/blocked_host_matcher.h"
#include "ui/common/counted_text.h"

#include "session/saved_sessions_store.h"
#include "session/task_history_manager.h"

namespace halvane {

namespace {

// Modes compare by id alone; the screen must notice any change of a listed record.
bool sameRecords(const QList<DiveMode> &a, const QList<DiveMode> &b) {
    // Order counts as well: the same records in another order are reported as a change.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).toJson() != b.at(i).toJson())
            return false;
    return true;
}

} // namespace

MainWindowSurfaceModel::MainWindowSurfaceModel(TaskHistoryManager &history, SavedSessionsStore &savedSessions, QObject *parent)
    : QObject(parent), m_history(history), m_store(savedSessions) {
    connect(&m_history, &TaskHistoryManager::historyChanged, this, &MainWindowSurfaceModel::historyChanged);
}

QString MainWindowSurfaceModel::durationText(const DiveMode &mode, const QString &openEndedWord) {
    // Anything under 1 minute, including 0 or a negative value, is open-ended; 25 gives "25m".
    return mode.durationMinutes < 1 ? openEndedWord : QStringLiteral("%1m").arg(mode.durationMinutes);
}

std::optional<QString> MainWindowSurfaceModel::sitesText(const TaskHistoryEntry &entry) {
    // Entries that block nothing ("com") are not sites: a card holding only those shows no count, not "0 sites".
    const qsizetype count = BlockedHostMatcher::appliedCount(entry.blockedDomains);
    if (count == 0)
        return std::nullopt;
    return countedText(count, QStringLiteral("site"), QStringLiteral("sites"));
}

QList<TaskHistoryEntry> MainWindowSurfaceModel::recentEntries() const {
    // mid returns fewer than five when the history is shorter, and an empty list for an empty
    // history.
    return m_history.history().mid(0, recentLimit);
}

void MainWindowSurfaceModel::clearHistory() {
    m_history.clearHistory();
}

void MainWindowSurfaceModel::removeHistoryEntry(const QUuid &id) {
    m_history.removeEntry(id);
}

void MainWindowSurfaceModel::loadSavedSessions() {
    if (std::optional<QList<DiveMode>> stored = m_store.load())
        setSavedSessions(std::move(*stored));
}

void MainWindowSurfaceModel::deleteSavedSession(const QUuid &id) {
    // Uses the list that removeAll returns from the store, so the cache matches what is stored
    // after the removal.
    setSavedSessions(m_store.removeAll(id));
}

void MainWindowSurfaceModel::setSavedSessions(QList<DiveMode> sessions) {
    // An unchanged list emits nothing, so repeated loads do not rebuild the screen.
    if (sameRecords(sessions, m_savedSessions))
        return;
    m_savedSessions = std::move(sessions);
    emit savedSessionsChanged();
}

} // namespace halvane

#pragma once

#include "session/dive_mode.h"
#include "session/task_history_entry.h"
#include "ui/common/counted_text.h"

#include <QList>
#include <QObject>

#include <optional>

namespace halvane {

class SavedSessionsStore;
class TaskHistoryManager;

// The home screen's data and texts, without widgets: the recent row (the first five history entries), the saved
// custom sessions as last loaded, and the three changes the screen makes itself (clear the history, remove one
// entry, delete a saved session).
class MainWindowSurfaceModel final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype recentLimit = 5;

    MainWindowSurfaceModel(TaskHistoryManager &history, SavedSessionsStore &savedSessions, QObject *parent = nullptr);

    // Mode cards say "Flexible" for an open-ended mode, saved-session cards "Flex"; otherwise "25m".
    static QString durationText(const DiveMode &mode, const QString &openEndedWord);
    static QString modeCardDuration(const DiveMode &mode) { return durationText(mode, QStringLiteral("Flexible")); }
    static QString savedCardDuration(const DiveMode &mode) { return durationText(mode, QStringLiteral("Flex")); }
    static QString tabText(const DiveMode &mode) {
        return countedText(mode.tabLimit, QStringLiteral("tab"), QStringLiteral("tabs"));
    }
    static QString appsText(const TaskHistoryEntry &entry) {
        return countedText(entry.allowedBundleIDs.size(), QStringLiteral("app"), QStringLiteral("apps"));
    }
    // Absent when the entry blocks no sites.
    static std::optional<QString> sitesText(const TaskHistoryEntry &entry);
    static QString deleteTitle() { return QStringLiteral("Delete Session?"); }
    static QString deleteMessage(const QString &name) {
        return QStringLiteral("Are you sure you want to delete \"%1\"?").arg(name);
    }

    TaskHistoryManager &history() const { return m_history; }
    // The first five entries, newest first; empty hides the whole recent block.
    QList<TaskHistoryEntry> recentEntries() const;
    void clearHistory();
    void removeHistoryEntry(const QUuid &id);

    const QList<DiveMode> &savedSessions() const { return m_savedSessions; }
    // The stored list when it reads; otherwise the list stays as it was.
    void loadSavedSessions();
    // Removes every session with `id` from the list as stored now (not the list last shown, so a session saved
    // from another window meanwhile stays) and shows the result.
    void deleteSavedSession(const QUuid &id);

Q_SIGNALS:
    void savedSessionsChanged();
    void historyChanged();

private:
    void setSavedSessions(QList<DiveMode> sessions);

    TaskHistoryManager &m_history;
    SavedSessionsStore &m_store;
    QList<DiveMode> m_savedSessions;
};

} // namespace halvane

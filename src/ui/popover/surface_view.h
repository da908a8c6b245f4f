#pragma once

#include "session/dive_mode.h"
#include "session/task_history_entry.h"

#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace halvane {

class DiveManager;
class PlainButton;
class SavedSessionsStore;
class TaskHistoryManager;

// The popover's home: recent tasks, the dive modes, the custom entry and the saved custom sessions, and a footer with
// Settings, Clear History and Quit. Every choice goes to a callback; the screen itself only deletes and clears
// history entries and reads the saved sessions each time it comes into view.
class SurfaceView final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const DiveMode &)> onSelectMode;
        std::function<void(const TaskHistoryEntry &)> onSelectHistory;
        std::function<void()> onSelectCustom;
        std::function<void(const DiveMode &)> onSelectSavedSession;
        std::function<void()> onOpenSettings;
        std::function<void()> onQuit;
    };

    SurfaceView(DiveManager &engine, TaskHistoryManager &history, SavedSessionsStore &savedStore, Callbacks callbacks,
                QWidget *parent = nullptr);

    void loadSavedSessions();
    void deleteHistoryEntry(const TaskHistoryEntry &entry);
    void clearHistory();

    const QList<DiveMode> &savedSessions() const { return m_savedSessions; }
    QList<PlainButton *> recentChips() const;
    QList<PlainButton *> modeCards() const;
    PlainButton *customCard() const { return m_customCard; }
    QList<PlainButton *> savedSessionCards() const;
    QWidget *recentSection() const { return m_recent; }
    QWidget *clearHistoryButton() const { return m_clear; }
    QWidget *settingsButton() const { return m_settings; }
    QWidget *quitButton() const { return m_quit; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRecent();
    void buildModes();
    void orderTabs();

    DiveManager &m_engine;
    TaskHistoryManager &m_history;
    SavedSessionsStore &m_savedStore;
    Callbacks m_callbacks;
    QList<DiveMode> m_savedSessions;

    QWidget *m_recent;
    QScrollArea *m_recentScroll;
    QWidget *m_chips;
    QWidget *m_modes;
    QVBoxLayout *m_modesLayout;
    PlainButton *m_customCard = nullptr;
    QList<PlainButton *> m_modeCards;
    QList<PlainButton *> m_savedCards;
    QWidget *m_settings;
    QWidget *m_clear;
    QWidget *m_quit;
};

} // namespace halvane

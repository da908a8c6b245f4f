#pragma once

#include "session/dive_mode.h"
#include "session/task_history_entry.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class QHBoxLayout;

namespace halvane {

class DiveManager;
class MainWindowSurfaceModel;
class KitButton;

// The home screen: recent set-ups, the dive modes, the saved custom sessions and the custom session card. Every
// choice goes to the root through a callback; the screen itself only clears or trims the history and deletes saved
// sessions. The saved sessions are read each time the screen is shown.
class MainWindowSurfaceView final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const DiveMode &)> onSelectMode;
        std::function<void(const TaskHistoryEntry &)> onSelectHistory;
        std::function<void()> onSelectCustom;
        std::function<void(const DiveMode &)> onSelectSavedSession;
    };

    MainWindowSurfaceView(DiveManager &engine, MainWindowSurfaceModel &model, Callbacks callbacks, QWidget *parent = nullptr);

    MainWindowSurfaceModel &model() const { return m_model; }
    QWidget *recentBlock() const { return m_recentBlock; }
    QWidget *savedBlock() const { return m_savedBlock; }
    KitButton *clearButton() const { return m_clear; }

protected:
    void showEvent(QShowEvent *event) override;

public:
    // The stop Tab visits just before this screen's first (the window header's last button).
    void setTabLead(QWidget *lead);

private:
    void rebuildRecent();
    void rebuildModes();
    void rebuildSaved();
    void orderTabs();

    DiveManager &m_engine;
    MainWindowSurfaceModel &m_model;
    Callbacks m_callbacks;
    QWidget *m_recentBlock;
    QHBoxLayout *m_recentRow;
    KitButton *m_clear;
    QWidget *m_custom = nullptr;
    QPointer<QWidget> m_tabLead;
    QVBoxLayout *m_modes;
    QWidget *m_savedBlock;
    QVBoxLayout *m_saved;
};

} // namespace halvane

#pragma once

#include <QWidget>

#include <functional>

namespace halvane {

class DiveManager;
class WrappingLabel;
class ElidedLabel;
class KitButton;
class PlainButton;
class ScubaTankView;
class StatBadge;
class SymbolView;

// The running dive: the oxygen tank for the dive or the pomodoro period, the mode or period, the anchor, blocked
// distractions and elapsed time, and four controls (sound, the floating tank, the task list, Surface). It keeps
// nothing of its own and redraws whenever the engine announces a change, once a second during a dive.
class MainWindowActiveDiveView final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // Shows the floating oxygen-tank window, or brings it forward.
        std::function<void()> showTimer;
        // Opens or hides the floating task list.
        std::function<void()> toggleTaskList;
    };

    MainWindowActiveDiveView(DiveManager &engine, Actions actions, QWidget *parent = nullptr);

    ScubaTankView *tank() const { return m_tank; }
    QString titleLine() const;
    QString subtitleLine() const;
    QString anchorText() const;
    qreal anchorOpacity() const;
    bool showsBreakHint() const;
    SymbolView *anchorSymbol() const { return m_anchorSymbol; }
    StatBadge *blockedBadge() const { return m_blocked; }
    StatBadge *elapsedBadge() const { return m_elapsed; }
    PlainButton *soundButton() const { return m_sound; }
    SymbolView *soundSymbol() const;
    PlainButton *timerButton() const { return m_timer; }
    PlainButton *taskListButton() const { return m_tasks; }
    KitButton *surfaceButton() const { return m_surface; }

    // Reads the engine's session afresh (the engine's change announcements call it).
    void refresh();

private:
    DiveManager &m_engine;
    Actions m_actions;
    ScubaTankView *m_tank;
    ElidedLabel *m_title;
    ElidedLabel *m_subtitle;
    SymbolView *m_anchorSymbol;
    WrappingLabel *m_anchor;
    ElidedLabel *m_breakHint;
    StatBadge *m_blocked;
    StatBadge *m_elapsed;
    PlainButton *m_sound;
    ElidedLabel *m_soundLabel;
    PlainButton *m_timer;
    PlainButton *m_tasks;
    KitButton *m_surface;
};

} // namespace halvane

#pragma once

#include "ui/in_dive/floating_timer_state.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace halvane {

class DiveManager;
class ElidedLabel;
class PlainButton;
class ScubaTankView;
class SymbolView;

// The floating timer's panel: the tank with the time, the anchor, the pomodoro dots, and the buttons to hide the
// timer, surface and show the checklist. It keeps no state: everything is derived from the engine's session
// whenever the engine announces a change, once a second during a dive.
class FloatingTimerView final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> hideTimer;
        std::function<void()> toggleTasks;
    };

    FloatingTimerView(DiveManager &engine, Actions actions, QWidget *parent = nullptr);

    static constexpr QSize panelSize{120, 190};

    const FloatingTimerState &state() const { return m_state; }
    ScubaTankView *tank() const { return m_tank; }
    PlainButton *closeButton() const { return m_close; }
    PlainButton *surfaceButton() const { return m_surface; }
    PlainButton *tasksButton() const { return m_tasks; }
    ElidedLabel *anchorLabel() const { return m_anchor; }
    QWidget *dots() const { return m_dots; }

    // Reads the engine again and repaints; the engine's tick calls it once a second while the panel shows.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DiveManager &m_engine;
    Actions m_actions;
    FloatingTimerState m_state;
    ScubaTankView *m_tank;
    PlainButton *m_close;
    PlainButton *m_surface;
    SymbolView *m_surfaceSymbol;
    ElidedLabel *m_surfaceText;
    PlainButton *m_tasks;
    ElidedLabel *m_anchor;
    QWidget *m_dots;
    // Inside its floating window the panel draws the window's material itself, from a picture made once per size,
    // so a tick repaints only what changed instead of the whole rounded material.
    bool m_paintsMaterial = false;
    QPixmap m_material;
    bool m_materialTranslucent = false;
};

} // namespace halvane

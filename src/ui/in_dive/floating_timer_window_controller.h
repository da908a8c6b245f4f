#pragma once

#include "platform/shared_instance.h"
#include "session/floating_timer_presenter.h"
#include "ui/in_dive/floating_window_lifecycle.h"

#include <QObject>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class DiveManager;
class FloatingTimerView;
class FloatingWindow;
class Scheduler;

// Owns the floating oxygen-tank timer window: it slides out of the top of the screen into the lower right corner
// when shown and slides back up, fading, when hidden. Above other windows, on every desktop, never focused, dragged
// by its background. The engine shows it at submersion and hides it at surfacing; the main window's oxygen button
// shows it again; its own close button hides it.
//
// Public API for other screens: FloatingTimerWindowController::shared().show() / .hide().
class FloatingTimerWindowController final : public QObject,
                                            public FloatingTimerPresenter,
                                            public SharedInstance<FloatingTimerWindowController> {
    Q_OBJECT

public:
    // The whole screen and its part free of panels and docks; none when no screen exists.
    struct ScreenFrames {
        QRect screen;
        QRect available;
    };
    using ScreenSource = std::function<std::optional<ScreenFrames>()>;

    static constexpr double showSeconds = 0.6;
    static constexpr double hideSeconds = 0.4;

    FloatingTimerWindowController(DiveManager &engine, Scheduler &scheduler, std::function<void()> toggleTasks,
                                  QObject *parent = nullptr);
    ~FloatingTimerWindowController() override;

    void show() override;
    void hide() override;

    FloatingWindowLifecycle::Phase phase() const { return m_lifecycle.phase(); }
    FloatingWindow *window() const { return m_window.get(); }
    FloatingTimerView *view() const { return m_view; }
    // The primary screen by default; tests give other screens or none.
    void setScreenSource(ScreenSource source) { m_screens = std::move(source); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FloatingWindowLifecycle::WindowActions actions();
    void build();
    void animateIn();
    void animateOut(std::function<void()> finished);
    void remove();

    DiveManager &m_engine;
    std::function<void()> m_toggleTasks;
    ScreenSource m_screens;
    std::unique_ptr<FloatingWindow> m_window;
    FloatingTimerView *m_view = nullptr;
    std::optional<QRect> m_shownFrame; // none: placed without a screen, no animation
    FloatingWindowLifecycle m_lifecycle;
};

} // namespace halvane

#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace halvane {

class Scheduler;

// The showing and hiding of one floating window whose appearance and removal animate, apart from any widget so that
// the races between them can be tested. The controller that owns the window supplies what is done to it.
//
// The rules: an animation's completion removes only the window it animated, and only while that hide is still the
// latest request; showing while a hide animation runs (or before its removal task ran) brings the same window back;
// a toggle during a hide shows again. So no window is ever left on screen without the controller knowing it.
class FloatingWindowLifecycle {
public:
    enum class Phase { hidden, shown, hiding };

    struct WindowActions {
        // Makes the window and places it where the in-animation starts; the lifecycle shows it next.
        std::function<void()> build;
        // Orders an existing, shown window to the front, without animation.
        std::function<void()> raise;
        // Animates the window in from wherever it is now (just built, or caught halfway out).
        std::function<void()> animateIn;
        // Animates the window out and calls `finished` when the animation has run to its end.
        std::function<void(std::function<void()> finished)> animateOut;
        // Orders the window out and lets go of it.
        std::function<void()> remove;
    };

    FloatingWindowLifecycle(Scheduler &scheduler, WindowActions actions);
    ~FloatingWindowLifecycle();
    FloatingWindowLifecycle(const FloatingWindowLifecycle &) = delete;
    FloatingWindowLifecycle &operator=(const FloatingWindowLifecycle &) = delete;

    void show();
    void hide();
    // Hidden or hiding: show; shown: hide.
    void toggle();

    Phase phase() const { return m_phase; }
    // A window exists (shown, or still fading out).
    bool hasWindow() const { return m_phase != Phase::hidden; }

private:
    void animationFinished(quint64 generation);

    Scheduler &m_scheduler;
    WindowActions m_actions;
    Phase m_phase = Phase::hidden;
    // Each show or hide starts a new generation; a completion of an older one is stale and does nothing.
    quint64 m_generation = 0;
    std::shared_ptr<FloatingWindowLifecycle *> m_self;
};

} // namespace halvane

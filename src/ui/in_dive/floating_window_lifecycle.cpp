#include "ui/in_dive/floating_window_lifecycle.h"

#include "platform/scheduler.h"

namespace halvane {

FloatingWindowLifecycle::FloatingWindowLifecycle(Scheduler &scheduler, WindowActions actions)
    : m_scheduler(scheduler), m_actions(std::move(actions)), m_self(std::make_shared<FloatingWindowLifecycle *>(this)) {
}

FloatingWindowLifecycle::~FloatingWindowLifecycle() {
    *m_self = nullptr;
}

void FloatingWindowLifecycle::show() {
    switch (m_phase) {
    case Phase::shown:
        m_actions.raise();
        return;
    case Phase::hiding:
        // Caught on its way out: the same window comes back and the pending removal goes stale.
        ++m_generation;
        m_phase = Phase::shown;
        m_actions.animateIn();
        return;
    case Phase::hidden:
        ++m_generation;
        m_actions.build();
        m_phase = Phase::shown;
        m_actions.animateIn();
        return;
    }
}

void FloatingWindowLifecycle::hide() {
    if (m_phase != Phase::shown)
        return;
    const quint64 generation = ++m_generation;
    m_phase = Phase::hiding;
    std::weak_ptr<FloatingWindowLifecycle *> self = m_self;
    m_actions.animateOut([self, generation] {
        if (auto alive = self.lock(); alive && *alive)
            (*alive)->animationFinished(generation);
    });
}

void FloatingWindowLifecycle::toggle() {
    if (m_phase == Phase::shown)
        hide();
    else
        show();
}

void FloatingWindowLifecycle::animationFinished(quint64 generation) {
    if (generation != m_generation)
        return;
    // The removal runs as a task of its own on the main thread, as the animation's completion may come from inside
    // the animation's own machinery; it checks again that no show came in between.
    std::weak_ptr<FloatingWindowLifecycle *> self = m_self;
    m_scheduler.after(0, [self, generation] {
        auto alive = self.lock();
        if (!alive || !*alive)
            return;
        FloatingWindowLifecycle &lifecycle = **alive;
        if (generation != lifecycle.m_generation || lifecycle.m_phase != Phase::hiding)
            return;
        lifecycle.m_phase = Phase::hidden;
        lifecycle.m_actions.remove();
    });
}

} // namespace halvane

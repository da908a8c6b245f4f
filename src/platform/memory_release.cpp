#include "platform/memory_release.h"

#include <malloc.h>

namespace halvane {

MemoryRelease::MemoryRelease(Scheduler &scheduler, Release release, double delay)
    : m_scheduler(scheduler), m_release(std::move(release)), m_delay(delay) {}

MemoryRelease::~MemoryRelease() {
    *m_alive = false;
    if (m_pending)
        m_scheduler.cancel(m_pending);
}

void MemoryRelease::request() {
    if (m_pending)
        m_scheduler.cancel(m_pending);
    m_pending = m_scheduler.after(m_delay, [this, alive = std::weak_ptr<bool>(m_alive)] {
        const std::shared_ptr<bool> still = alive.lock();
        if (!still || !*still)
            return;
        m_pending = 0;
        ++m_releases;
        if (m_release)
            m_release();
    });
}

void MemoryRelease::trimHeap() {
    malloc_trim(0);
}

void MemoryRelease::limitArenas() {
    mallopt(M_ARENA_MAX, 1);
}

} // namespace halvane

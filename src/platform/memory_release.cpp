#include "platform/memory_release.h"

#include <malloc.h>

namespace halvane {

MemoryRelease::MemoryRelease(Scheduler &scheduler, Release release, double delay)
    : m_scheduler(scheduler), m_release(std::move(release)), m_delay(delay) {}

MemoryRelease::~MemoryRelease() {
    if (m_pending)
        m_scheduler.cancel(m_pending);
}

void MemoryRelease::request() {
    if (m_pending)
        m_scheduler.cancel(m_pending);
    // Cancelled with the object: the task never outlives it.
    m_pending = m_scheduler.after(m_delay, [this] {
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

#pragma once

#include "platform/scheduler.h"

#include <functional>

namespace halvane {

// Hands memory the app no longer needs back to the system a moment after it stopped needing it: when a dive ends, a
// window goes out of sight or the start's late work is done. Requests close together make one release, `delay`
// seconds after the last of them, so a burst of work is over before it runs; nothing runs once this is gone.
class MemoryRelease {
public:
    using Release = std::function<void()>;
    static constexpr double defaultDelay = 2.0;

    explicit MemoryRelease(Scheduler &scheduler, Release release = &MemoryRelease::trimHeap,
                           double delay = defaultDelay);
    ~MemoryRelease();
    MemoryRelease(const MemoryRelease &) = delete;
    MemoryRelease &operator=(const MemoryRelease &) = delete;

    void request();
    bool isPending() const { return m_pending != 0; }
    int releases() const { return m_releases; }

    // The heap's free pages go back to the system, those between pieces still in use too (malloc_trim).
    static void trimHeap();
    // Every thread allocates from the one main heap, so what a thread frees is not held in an arena of its own and
    // a trim reaches all of it. Call first thing in main(), before any thread starts.
    static void limitArenas();

private:
    Scheduler &m_scheduler;
    Release m_release;
    double m_delay;
    Scheduler::TaskId m_pending = 0;
    int m_releases = 0;
};

} // namespace halvane

#pragma once

#include <QtGlobal>

#include <functional>
#include <map>

namespace halvane {

// Repeating work of whole-second periods, run from one beat a second: work every N seconds runs at every Nth beat
// after it was added, all of a beat's work one after the other in the order it was added. An idle program pays
// mostly for being woken, for the timer events and for the memory each job touches: one beat is one wake-up and one
// timer event, however many jobs share it.
class SecondBeat {
public:
    using TaskId = quint64;

    // Work that runs every `periodBeats` beats (at least one), the first time `periodBeats` beats from now; `once`:
    // that first time only.
    void add(TaskId id, int periodBeats, std::function<void()> work, bool once = false);
    // False when the beat holds no such task. Work may remove itself or others while the beat runs.
    bool remove(TaskId id);
    bool contains(TaskId id) const;
    bool isEmpty() const { return m_live == 0; }

    // One beat: runs the work due now. Work added meanwhile waits for its own first beat.
    void beat();
    // The number of the beat whose work is running (counted from 1), or 0 between beats: work that runs in one beat
    // happens at one moment, and may share what it looks at.
    quint64 beatUnderWay() const { return m_depth > 0 ? m_beats : 0; }

private:
    struct Task {
        quint64 due = 0;
        int period = 1;
        bool once = false;
        bool removed = false;
        std::function<void()> work;
    };

    std::map<TaskId, Task> m_tasks; // by id: the order of adding
    qsizetype m_live = 0;
    quint64 m_beats = 0;
    int m_depth = 0; // beats under way (work may run a nested event loop)
    bool m_sweep = false;
};

} // namespace halvane

/*
 * Keeps timed work in a map by id and runs whatever is due on each beat, counted by an ever-rising
 * beat number. A removal during a beat only marks the task, and a depth counter makes nested beats
 * safe. The outermost beat erases the marked tasks afterwards. m_live counts the unmarked tasks so
 * isEmpty() need not scan.
 */
#include "platform/second_beat.h"

#include <QVarLengthArray>

#include <algorithm>

namespace halvane {

void SecondBeat::add(TaskId id, int periodBeats, std::function<void()> work, bool once) {
    const auto [it, added] = m_tasks.try_emplace(id);
    Task &task = it->second;
    // Re-adding a marked task revives it, so it counts as live again; re-adding a live one only
    // replaces its settings.
    if (added || task.removed)
        ++m_live;
    task.period = std::max(1, periodBeats);
    // Example: added at beat 5 with period 3, it first runs at beat 8.
    task.due = m_beats + static_cast<quint64>(task.period);
    task.once = once;
    task.removed = false;
    task.work = std::move(work);
}

bool SecondBeat::remove(TaskId id) {
    const auto it = m_tasks.find(id);
    if (it == m_tasks.end() || it->second.removed)
        return false;
    --m_live;
    if (m_depth > 0) {
        // Its work may be the one running: dropped once the beat is over.
        it->second.removed = true;
        m_sweep = true;
    } else {
        m_tasks.erase(it);
    }
    return true;
}

bool SecondBeat::contains(TaskId id) const {
    const auto it = m_tasks.find(id);
    return it != m_tasks.end() && !it->second.removed;
}

void SecondBeat::beat() {
    ++m_beats;
    const quint64 now = m_beats;
    // Due ids are collected first so that work adding or removing tasks cannot disturb the
    // iteration. The map's order makes this the order of adding.
    QVarLengthArray<TaskId, 16> due;
    for (const auto &[id, task] : m_tasks)
        if (!task.removed && task.due <= now)
            due.append(id);
    ++m_depth;
    for (TaskId id : due) {
        const auto it = m_tasks.find(id);
        if (it == m_tasks.end() || it->second.removed)
            continue;
        Task &task = it->second;
        task.due = now + static_cast<quint64>(task.period);
        if (task.once)
            remove(id); // dropped once the beat is over; its work runs now
        if (task.work)
            task.work();
    }
    if (--m_depth == 0 && m_sweep) {
        m_sweep = false;
        for (auto it = m_tasks.begin(); it != m_tasks.end();)
            it = it->second.removed ? m_tasks.erase(it) : std::next(it);
    }
}

} // namespace halvane

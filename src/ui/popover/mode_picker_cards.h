#pragma once

#include "session/dive_mode.h"
#include "session/task_history_entry.h"

#include <functional>

class QWidget;

namespace halvane {

class PlainButton;

// The mode picker's four cards. Each is a plain button whose whole card takes the tap and calls its closure and
// nothing else; only the custom card and the recent-task chip react to the pointer.
class ModePickerCards {
public:
    // A dive mode: its symbol in the mode's accent colour, name, minutes (or "Flexible") and depth.
    static PlainButton *diveMode(const DiveMode &mode, std::function<void()> action, QWidget *parent = nullptr);
    // A saved custom session: bookmark, name on one line, minutes when timed, and its blocked count.
    static PlainButton *savedSession(const DiveMode &session, std::function<void()> action, QWidget *parent = nullptr);
    // The way into the custom session form: a dashed outline whose fill deepens under the pointer.
    static PlainButton *custom(std::function<void()> action, QWidget *parent = nullptr);
    // A recent task: its task and app count, and a delete button fading in under the pointer when `onDelete` is
    // given. The delete button calls only `onDelete`.
    static PlainButton *recentTask(const TaskHistoryEntry &entry, std::function<void()> onTap,
                                   std::function<void()> onDelete, QWidget *parent = nullptr);
    // The recent-task chip's delete button, for tests; nullptr without one.
    static PlainButton *deleteButtonOf(PlainButton *chip);
};

} // namespace halvane

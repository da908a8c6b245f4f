#pragma once

#include <functional>

class QWidget;

namespace halvane {

// While `widget` has the keyboard focus, Delete (or Backspace) runs `action`: the keyboard's way to the small remove
// button that shows only under the pointer (the recent tasks).
void onDeleteKey(QWidget *widget, std::function<void()> action);

} // namespace halvane

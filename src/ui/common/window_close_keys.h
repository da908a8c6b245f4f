#pragma once

class QWidget;

namespace halvane {

// Escape, Ctrl+W and the desktop's own close keys close the window `widget` is in.
void closeWindowOnCloseKeys(QWidget *widget);

} // namespace halvane

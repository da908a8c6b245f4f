#pragma once

#include <QRect>

#include <optional>

namespace halvane {

// Where the floating windows stand, in Qt's screen coordinates (y grows downwards). `screen` is the whole screen,
// `available` the part not covered by panels and docks.
namespace floating_placement {

inline constexpr QSize timerSize{120, 190};
inline constexpr QSize timerTuckedSize{30, 50};

// The shown timer: 20 points inside the available area's right and bottom edges.
QRect timerShownFrame(const QRect &available);
// Where the slide-in starts: a small frame with the shown frame's left edge, reaching from 20 points above the top
// of the screen to 30 points below it.
QRect timerTuckedFrame(const QRect &screen, int left);
// Without any screen the timer stands at (100, 100).
QRect timerFallbackFrame();
// A window of `size` centred on the available area.
QRect centred(const QRect &available, const QSize &size);
// The checklist window beside the window it belongs to (`origin`: the window it was opened from), or without one
// beside where the timer stands: to the side with more room, 12 points apart, tops aligned when the origin is in the
// upper half of the area and bottoms aligned otherwise; kept inside the available area. Where neither side has room
// it takes the roomier one and overlaps the origin as little as the area allows.
QRect checklistFrame(const QRect &available, const QSize &size, const std::optional<QRect> &origin);
// The checklist window beside a window of `centreWidth` in the middle (the summary): 20 points inside the left edge,
// vertically centred; none where the screen is too narrow for both.
std::optional<QRect> besideCentre(const QRect &available, const QSize &size, int centreWidth);

} // namespace floating_placement

} // namespace halvane

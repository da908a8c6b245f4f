#include "ui/in_dive/floating_placement.h"

namespace halvane::floating_placement {

QRect timerShownFrame(const QRect &available) {
    // 140 = the window's width and the 20-point margin; 210 likewise for the height.
    const int right = available.x() + available.width();
    const int bottom = available.y() + available.height();
    return {QPoint(right - 140, bottom - 210), timerSize};
}

QRect timerTuckedFrame(const QRect &screen, int left) {
    return {QPoint(left, screen.y() - 20), timerTuckedSize};
}

QRect timerFallbackFrame() {
    return {QPoint(100, 100), timerSize};
}

std::optional<QRect> besideCentre(const QRect &available, const QSize &size, int centreWidth) {
    const int left = available.x() + 20;
    const int centreLeft = available.x() + (available.width() - centreWidth) / 2;
    if (left + size.width() + 12 > centreLeft)
        return std::nullopt;
    return QRect(QPoint(left, available.y() + (available.height() - size.height()) / 2), size);
}

QRect centred(const QRect &available, const QSize &size) {
    const QPoint centre(available.x() + available.width() / 2, available.y() + available.height() / 2);
    return {QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2), size};
}

} // namespace halvane::floating_placement

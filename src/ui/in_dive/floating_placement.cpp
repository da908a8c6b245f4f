#include "ui/in_dive/floating_placement.h"

#include <algorithm>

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

QRect checklistFrame(const QRect &available, const QSize &size, const std::optional<QRect> &origin) {
    constexpr int gap = 12;
    const QRect anchor = origin.value_or(timerShownFrame(available));
    const int areaRight = available.x() + available.width();
    const int areaBottom = available.y() + available.height();
    const int roomLeft = anchor.x() - gap - available.x();
    const int roomRight = areaRight - (anchor.x() + anchor.width() + gap);
    const bool leftFits = roomLeft >= size.width();
    const bool rightFits = roomRight >= size.width();
    // Both fit: the side with more room, so the list stands nearer the middle of the free space.
    const bool left = leftFits && rightFits ? roomLeft >= roomRight : leftFits || (!rightFits && roomLeft >= roomRight);
    int x = left ? anchor.x() - gap - size.width() : anchor.x() + anchor.width() + gap;
    const bool upper = anchor.center().y() <= available.center().y();
    int y = upper ? anchor.y() : anchor.y() + anchor.height() - size.height();
    // Inside the area; a list larger than the area keeps its top left corner on screen.
    x = std::max(available.x(), std::min(x, areaRight - size.width()));
    y = std::max(available.y(), std::min(y, areaBottom - size.height()));
    return {QPoint(x, y), size};
}

} // namespace halvane::floating_placement

#pragma once

#include <QFont>
#include <QRect>

class QPainter;

namespace halvane {

// What the live and the archived task rows share: the main line's padding, the chevron, the status icon's size and
// the title's font, so the two rows line up when the user switches tabs.
namespace task_row_metrics {

constexpr int padX = 12;
constexpr int padY = 10;
constexpr int spacing = 10;
constexpr int chevronWidth = 12;
constexpr int statusSize = 20;

QFont titleFont();
// The chevron's hit area on a main line of this height.
QRect chevronRect(int lineHeight);
void paintChevron(QPainter &painter, const QRect &chevronRect, bool expanded);

} // namespace task_row_metrics

} // namespace halvane

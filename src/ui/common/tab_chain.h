#pragma once

#include <QList>

class QWidget;

namespace halvane {

// Makes Tab visit `stops` in the order given (null entries are skipped), starting from the first. Widgets built
// later than their neighbours would otherwise come at the end of the window's chain, away from where they are seen.
void chainTabOrder(const QList<QWidget *> &stops);

} // namespace halvane

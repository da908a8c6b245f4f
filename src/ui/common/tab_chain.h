#pragma once

#include <QList>

class QWidget;

namespace halvane {

// Makes Tab visit `stops` in the order given (null entries are skipped), starting from the first. Widgets built
// later than their neighbours would otherwise come at the end of the window's chain, away from where they are seen.
void chainTabOrder(const QList<QWidget *> &stops);

// Rows or chips rebuilt while the keyboard is on one of them (a row ticked or removed with Space): the index of the
// stop that holds the focus, taken before they go (-1: none does); then the stop now at that place, or the last one
// when fewer are left, takes the focus as Tab gives it, its ring shown. With none left, `fallback` takes it.
int focusedStopIndex(const QList<QWidget *> &stops);
void handFocusOn(const QList<QWidget *> &stops, int index, QWidget *fallback);

} // namespace halvane

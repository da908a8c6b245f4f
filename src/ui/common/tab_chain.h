#pragma once

#include <QList>

#include <functional>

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

// A press that takes its own button away (a "+" that turns itself off once its field is empty, a cross that goes with
// the text it clears): runs `press`; when the button had the keyboard, `next` (its field, for the next entry) takes it
// rather than whatever control Qt would pass it on to.
void pressKeepingKeyboard(QWidget *button, QWidget *next, const std::function<void()> &press);

// A screen that replaced the one the keyboard was in: a screen that hands its focus on to a control of its own (its
// field) does so, and one that takes the keys itself (a focus policy of its own) keeps it; otherwise its first control
// that Tab reaches takes it, with its ring, so the user sees where the keys go. True when the screen has it.
bool handKeyboardTo(QWidget *screen);

} // namespace halvane

#pragma once

#include <QColor>
#include <QMargins>
#include <QRectF>

class QAbstractButton;
class QFocusEvent;
class QKeyEvent;
class QPainter;
class QWidget;

namespace halvane {

// The keyboard focus ring of every kit control, in one place: when it shows, which keys a focused control takes, and
// how it is drawn so that it is seen on any fill (a filled button's own colour included).
class FocusRing {
public:
    // Tab and Backtab show it; focus coming back with its window (or after a menu) keeps what it was; focus given by
    // a click or by the program hides it until the keyboard is used.
    void focusIn(const QFocusEvent *event);
    void focusOut(const QFocusEvent *event);
    bool isShown(const QWidget &control) const;
    // A key of the control's own (an arrow in a list) was used: the ring shows from now on.
    void showForKeyboard() { m_shown = true; }
    // A click inside a control that already has the focus (a row of a list): the ring hides until the keyboard is used.
    void hideForClick() { m_shown = false; }
    // The keys of a focused button. Space, Return and Enter press it while its ring shows. Space on a button focused
    // without its ring shows the ring and presses nothing: nothing happens that the user could not see coming.
    // Return there goes on to the window (a form's own Return). True when the key was taken.
    bool keyPress(QAbstractButton &button, QKeyEvent *event);
    bool keyRelease(QAbstractButton &button, QKeyEvent *event);

    // Draws the ring on `box` (the control's outline: a rounded rectangle of `radius`, or a capsule). On a fill the
    // highlight does not stand out from (a filled button in the accent), a second ring inside in the fill's readable
    // text colour keeps it seen.
    static void paint(QPainter &painter, const QWidget &control, const QRectF &box, qreal radius, bool capsule,
                      const QColor &fill = Qt::transparent);
    // The room a control without a bezel (a text link, a plain button) keeps between its edge and its content, so
    // that its ring is drawn clear of the first and last letters.
    static constexpr int roomAcross = 5;
    static constexpr int roomAlong = 3;
    static QMargins room() { return {roomAcross, roomAlong, roomAcross, roomAlong}; }
    // The fills whose ring needs that inner line.
    static bool needsInnerRing(const QColor &ring, const QColor &fill);

private:
    bool m_shown = false;
};

} // namespace halvane

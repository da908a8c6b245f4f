#pragma once

#include <QObject>

#include <functional>

class QScrollArea;
class QWidget;

namespace halvane {

// A control the keyboard moves to inside a scroll area is scrolled whole into view, its focus ring and a little room
// included, in both directions, and below whatever covers the top of the view (a pinned header). Focus that comes
// with a click or with the window coming back scrolls nothing. Nested areas each take care of their own direction.
// Every area with the kit's scroll bar (SlimScrollBar::install) has one.
class FocusInView final : public QObject {
    Q_OBJECT
public:
    // A control the keyboard is on only one part of (a row of a painted list) holds that part's rectangle, in its
    // own coordinates, in this property; that part is shown rather than the whole control.
    static constexpr const char *focusedPartProperty = "focusedPart";
    // The message a control shows under itself (why what was typed is refused), held by the control: it comes into
    // view with the control, also the moment it appears.
    static constexpr const char *shownWithProperty = "focusShownWith";
    static void showWith(QWidget *control, QWidget *message);
    // The area's own, made on first ask.
    static FocusInView *of(QScrollArea *area);
    // How much of the view's top something lies over (0 when nothing does).
    void setCoveredTop(std::function<int()> coveredTop) { m_coveredTop = std::move(coveredTop); }
    // What it does as focus moves, at once: scrolls as little as it takes for `control` to show whole.
    void reveal(const QWidget *control) const;

private:
    explicit FocusInView(QScrollArea *area);
    void focusMoved(QWidget *old, QWidget *now);

    QScrollArea *m_area;
    std::function<int()> m_coveredTop;
};

} // namespace halvane

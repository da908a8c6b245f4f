#pragma once

#include "ui/common/floating_window.h"
#include "ui/popover/popover_keyboard.h"

#include <QElapsedTimer>
#include <QRect>

class QScrollArea;

namespace halvane {

// The frameless popup under the tray icon that holds the popover root for the life of the application: it is only
// ever shown and hidden, never rebuilt. It is 300 wide (more at a larger text size, within the screen); its height
// follows its content up to the screen's available height, scrolling beyond, and it re-anchors under the icon
// whenever the content's size changes. While it is open it holds the keyboard, so another window of the program that
// comes forward closes it first; closed by Escape, it gives the keyboard back to the window that had it before.
class PopoverWindow final : public FloatingWindow {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 300;
    static constexpr qreal cornerRadius = 10;
    static constexpr int reopenGuardMs = 250;

    // Takes ownership of `content`.
    explicit PopoverWindow(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // Makes the native window and lays out the content ahead of the first click, so that click only shows it.
    void prepare();
    // Shows the window under `anchor` (the tray icon's geometry; invalid: the top-right corner of the screen).
    void showUnder(const QRect &anchor);
    // Shown: hides it; hidden: shows it under `anchor`.
    void toggleUnder(const QRect &anchor);
    // Sizes the window to its content and places it under the last anchor again.
    void fitToContent();
    // The area the window must stay within; invalid (the default): the available area of the icon's screen.
    void setScreenArea(const QRect &area) { m_screenArea = area; }
    // The height the content asks for at the window's width.
    int contentHeight() const { return contentHeight(windowWidth()); }
    int contentHeight(int width) const;
    // popoverWidth at the text scale, within the available area.
    int windowWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QRect availableArea() const;
    // Another top-level window of the program shown or raised: whether it takes the keyboard from the popover.
    bool takesKeyboard(const QWidget *window) const;

    QWidget *m_content;
    QScrollArea *m_scroll;
    QRect m_anchor;
    QRect m_screenArea;
    QElapsedTimer m_sinceHidden;
    PopoverKeyboard m_keyboard;
    // Watches the program's windows while the popover is open.
    QObject *m_windowWatch = nullptr;
};

} // namespace halvane

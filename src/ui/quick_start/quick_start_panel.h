#pragma once

#include "ui/common/floating_window.h"
#include "ui/common/keyboard_hand_back.h"
#include "ui/quick_start/quick_start_flow.h"

#include <functional>

namespace halvane {

class DiveManager;
class QuickStartView;

// The floating window of the quick start panel: frameless with rounded corners (shaped where no compositor runs),
// above other windows on every desktop, moved by its background, 420 wide and 400 to 600 high (grown with the text
// size, never beyond the screen's free area). It takes the height its view asks for, keeping its top edge and
// staying on the screen. Closed by Escape or its close button, it gives the keyboard back to the window that had it
// when it opened.
class QuickStartPanel final : public FloatingWindow {
    Q_OBJECT
    Q_PROPERTY(int shownHeight READ height WRITE setShownHeight)
public:
    static constexpr qreal panelCornerRadius = 16;

    QuickStartPanel(DiveManager &engine, QuickStartFlow::Services services, std::function<void()> onDismiss,
                    QWidget *parent = nullptr);
    // As tall as the laid-out form or approval screen needs (400…600).
    QSize sizeHint() const override;

    QuickStartView *view() const { return m_view; }
    // Centred on the screen that holds the pointer (the primary one when unknown).
    void placeCentred();

    // One step of a height change.
    void setShownHeight(int height);

protected:
    // The view paints the panel's backdrop over the whole window; the window paints nothing under it.
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyHeight(int height);
    // Within the free area of the panel's screen, measured again as it changes.
    void fitToScreen();
    QSize fitted(const QSize &wanted) const;

    QuickStartView *m_view;
    KeyboardHandBack m_keyboard;
    KeyboardHandBack::Close m_closing = KeyboardHandBack::Close::other;
};

} // namespace halvane

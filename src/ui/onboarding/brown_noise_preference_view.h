#pragma once

#include <QWidget>

class QScrollArea;

namespace halvane {

class BrownNoisePreference;
class KitButton;
class SymbolView;
class ToggleSwitch;

// "Brown Noise for Focus": why brown noise helps and the switch bound to the stored preference (written the moment
// it flips). "Complete Setup" reports `completed()` and stores nothing.
class BrownNoisePreferenceView final : public QWidget {
    Q_OBJECT
public:
    explicit BrownNoisePreferenceView(BrownNoisePreference &preference, QWidget *parent = nullptr);

    ToggleSwitch *toggle() const { return m_toggle; }
    SymbolView *speaker() const { return m_speaker; }
    KitButton *completeButton() const { return m_complete; }

    // As tall as the page at the window's width; it scrolls where the screen is shorter.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

Q_SIGNALS:
    void completed();

private:
    QScrollArea *m_scroll = nullptr;
    void refresh();

    BrownNoisePreference &m_preference;
    ToggleSwitch *m_toggle;
    SymbolView *m_speaker;
    KitButton *m_complete;
};

} // namespace halvane

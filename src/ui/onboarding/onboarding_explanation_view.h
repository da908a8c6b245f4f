#pragma once

#include <QWidget>

class QScrollArea;

namespace halvane {

class KitButton;

// "Welcome to Halvane": four cards on dives, depth levels, the task analysis and the oxygen tank, then "Let's Dive
// In", which reports `completed()`. It stores nothing.
class OnboardingExplanationView final : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingExplanationView(QWidget *parent = nullptr);

    KitButton *diveInButton() const { return m_diveIn; }

    // As tall as the page at the window's width; it scrolls where the screen is shorter.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

Q_SIGNALS:
    void completed();

private:
    QScrollArea *m_scroll = nullptr;
    KitButton *m_diveIn;
};

} // namespace halvane

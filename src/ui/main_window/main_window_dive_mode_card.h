#pragma once

#include "session/dive_mode.h"

#include <QWidget>

#include <functional>

namespace halvane {

class PlainButton;

// One dive mode on the home screen: its symbol in a tinted circle, name, tagline, duration, tab limit and depth.
class MainWindowDiveModeCard final : public QWidget {
    Q_OBJECT
public:
    MainWindowDiveModeCard(const DiveMode &mode, std::function<void()> action, QWidget *parent = nullptr);

    const DiveMode &mode() const { return m_mode; }
    PlainButton *button() const { return m_button; }

private:
    DiveMode m_mode;
    PlainButton *m_button;
};

} // namespace halvane

#pragma once

#include <QWidget>

#include <functional>

namespace halvane {

class KitButton;

// The main window's header: "Halvane" over "Pure focus. Pure calm." and a gear that opens the settings window.
class DockHeaderView final : public QWidget {
    Q_OBJECT
public:
    explicit DockHeaderView(std::function<void()> openSettings, QWidget *parent = nullptr);

    KitButton *settingsButton() const { return m_gear; }

private:
    KitButton *m_gear;
};

} // namespace halvane

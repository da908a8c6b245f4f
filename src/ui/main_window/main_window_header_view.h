#pragma once

#include <QWidget>

#include <functional>

namespace halvane {

class KitButton;

// The main window's header: "Halvane" over "Pure focus. Pure calm." and a gear that opens the settings window.
// Where the desktop shows no tray, a power button beside the gear quits, as the tray menu would.
class MainWindowHeaderView final : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowHeaderView(std::function<void()> openSettings, QWidget *parent = nullptr);

    KitButton *settingsButton() const { return m_gear; }
    KitButton *quitButton() const { return m_quit; }
    // Empty: no quit button.
    void setQuitAction(std::function<void()> quit);

protected:
    // Opaque: while the window's content scrolls, the header stays at the top over it.
    void paintEvent(QPaintEvent *event) override;

private:
    KitButton *m_gear;
    KitButton *m_quit;
    std::function<void()> m_quitAction;
};

} // namespace halvane

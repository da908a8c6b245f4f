#pragma once

#include <QWidget>

class QLabel;

namespace halvane {

class GeneralSettingsModel;
class KitButton;
class ToggleSwitch;

// The "General" tab: launch at login, the main window in the taskbar ("showInDock"), the loading animation, and Reset
// Onboarding.
class GeneralSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettingsView(GeneralSettingsModel &model, QWidget *parent = nullptr);

    ToggleSwitch *launchAtLoginToggle() const { return m_launchAtLogin; }
    ToggleSwitch *showInDockToggle() const { return m_showInDock; }
    ToggleSwitch *showLoadingAnimationToggle() const { return m_showLoadingAnimation; }
    KitButton *resetOnboardingButton() const { return m_reset; }
    QLabel *showInDockCaption() const { return m_showInDockCaption; }

private:
    void refresh();

    GeneralSettingsModel &m_model;
    ToggleSwitch *m_launchAtLogin;
    ToggleSwitch *m_showInDock;
    ToggleSwitch *m_showLoadingAnimation;
    KitButton *m_reset;
    QLabel *m_showInDockCaption;
};

} // namespace halvane

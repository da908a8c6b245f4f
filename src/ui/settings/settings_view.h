#pragma once

#include <QWidget>

class QCheckBox;

namespace halvane {

class DiveManager;
class UserDefaults;

// Root view of the settings window: for now the live state and the "Show in Dock" setting, which the application
// shell applies on every change.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    static const QString showInDockKey;

    SettingsView(DiveManager &engine, UserDefaults &defaults, QWidget *parent = nullptr);

    QCheckBox *showInDockToggle() const { return m_showInDock; }

private:
    UserDefaults &m_defaults;
    QCheckBox *m_showInDock = nullptr;
};

} // namespace halvane

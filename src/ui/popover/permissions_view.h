#pragma once

#include <QWidget>

#include <functional>

namespace halvane {

class PlainButton;
class PermissionRow;
class PermissionsManager;

// The first-run screen of the popover while accessibility access is missing: why it is needed, the permission row
// with "Enable", the steps to take, "Open Settings" and "Quit". It only follows the tracker's flag.
class PermissionsView final : public QWidget {
    Q_OBJECT
public:
    PermissionsView(PermissionsManager &permissions, std::function<void()> onQuit, QWidget *parent = nullptr);

    PermissionRow *accessibilityRow() const { return m_row; }
    PlainButton *openSettingsButton() const { return m_openSettings; }
    PlainButton *quitButton() const { return m_quit; }

private:
    PermissionsManager &m_permissions;
    PermissionRow *m_row;
    PlainButton *m_openSettings;
    PlainButton *m_quit;
};

} // namespace halvane

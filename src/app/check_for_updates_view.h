#pragma once

class QAction;
class QMenu;

namespace halvane {

class Updater;

// The "Check for Updates…" command of the app's menus: enabled only while the updater can start a check, with a
// tooltip saying where updates come from when the updater tells.
class CheckForUpdatesView {
public:
    static QAction *addTo(QMenu &menu, Updater &updater);
};

} // namespace halvane

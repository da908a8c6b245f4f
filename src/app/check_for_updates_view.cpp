#include "app/check_for_updates_view.h"

#include "platform/updater.h"

#include <QAction>
#include <QMenu>

namespace halvane {

QAction *CheckForUpdatesView::addTo(QMenu &menu, Updater &updater) {
    QAction *action = menu.addAction(QStringLiteral("Check for Updates…"), &updater, &Updater::checkForUpdates);
    action->setEnabled(updater.canCheckForUpdates());
    QObject::connect(&updater, &Updater::canCheckForUpdatesChanged, action, &QAction::setEnabled);
    if (const QString source = updater.source(); !source.isEmpty()) {
        action->setToolTip(source);
        // Menus hide their items' tooltips unless asked.
        menu.setToolTipsVisible(true);
    }
    return action;
}

} // namespace halvane

#include "app/taskbar_presence.h"

#include "platform/user_defaults.h"

#include <QApplication>
#include <QWidget>

namespace halvane {

const QString TaskbarPresence::showInDockKey = QStringLiteral("showInDock");
const QString TaskbarPresence::mainWindowTitle = QStringLiteral("Halvane");

TaskbarPresence::TaskbarPresence(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_isRegular(showInDock()) {
    // Windows are closed only when the setting changes: a main window the user opens (the tray's "Open Halvane")
    // stays open whatever the setting says.
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == showInDockKey)
            applyDockVisibility();
    });
}

bool TaskbarPresence::showInDock() const {
    return m_defaults.boolOr(showInDockKey, true);
}

void TaskbarPresence::applyDockVisibility() {
    const bool regular = showInDock();
    if (regular != m_isRegular) {
        m_isRegular = regular;
        Q_EMIT isRegularChanged(regular);
    }
    if (regular || !m_trayAvailable)
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && window->windowTitle() == mainWindowTitle)
            window->close();
    }
}

} // namespace halvane

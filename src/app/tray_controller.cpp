#include "app/tray_controller.h"

#include "app/check_for_updates_view.h"
#include "platform/log.h"
#include "platform/updater.h"
#include "ui/common/symbol_image.h"
#include "ui/common/theme.h"
#include "ui/popover/popover_window.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace halvane {

namespace {
constexpr int trayWatchMs = 5000;
} // namespace

TrayController::TrayController(PopoverWindow &popover, Updater &updater, Actions actions, QObject *parent)
    : QObject(parent), m_actions(std::move(actions)), m_popover(&popover) {
    m_menu = new QMenu;
    m_menu->addAction(theme::applicationIcon(), QStringLiteral("Open Halvane"), this, [this] {
        if (m_actions.openMainWindow)
            m_actions.openMainWindow();
    });
    m_menu->addAction(QStringLiteral("Settings…"), this, [this] {
        if (m_actions.openSettings)
            m_actions.openSettings();
    });
    CheckForUpdatesView::addTo(*m_menu, updater);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Halvane"), this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });

    // The wave symbol where its font is installed; otherwise the application's own icon rather than a placeholder.
    const QIcon trayIcon = SymbolImage::fontAvailable()
                               ? SymbolImage::icon(QStringLiteral("water.waves"), theme::surfaceWater())
                               : theme::applicationIcon();
    m_icon = new QSystemTrayIcon(trayIcon, this);
    m_icon->setToolTip(QStringLiteral("Halvane"));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePopover();
    });

    m_trayWatch = new QTimer(this);
    m_trayWatch->setInterval(trayWatchMs);
    connect(m_trayWatch, &QTimer::timeout, this, &TrayController::checkTray);
    checkTray();
}

TrayController::~TrayController() {
    delete m_menu;
}

bool TrayController::isTrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayController::checkTray() {
    if (isTrayAvailable()) {
        m_trayWatch->stop();
        if (!m_icon->isVisible()) {
            m_icon->show();
            Q_EMIT trayAvailabilityChanged(true);
        }
        return;
    }
    if (!m_reportedMissing) {
        m_reportedMissing = true;
        Log::line(QStringLiteral("⚠️ No system tray here: the main window stays reachable instead"));
        Q_EMIT trayAvailabilityChanged(false);
    }
    m_trayWatch->start();
}

QRect TrayController::iconGeometry() const {
    return m_icon->geometry();
}

void TrayController::togglePopover() {
    if (!m_popover)
        return;
    // The icon's place is only known once the tray has embedded it, so read it now, at the click.
    m_popover->toggleUnder(m_iconPlaceKnown ? iconGeometry() : QRect());
}

} // namespace halvane

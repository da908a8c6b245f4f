#include "app/tray_controller.h"

#include "platform/log.h"
#include "platform/updater.h"
#include "ui/common/symbol_image.h"
#include "ui/common/theme.h"
#include "ui/menubar/menu_bar_view.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace halvane {

namespace {
constexpr int popoverWidth = 340;
constexpr int popoverHeight = 420;
constexpr int trayWatchMs = 5000;
} // namespace

TrayController::TrayController(DiveManager &engine, Updater &updater, Actions actions, QObject *parent)
    : QObject(parent), m_engine(engine), m_actions(std::move(actions)) {
    m_menu = new QMenu;
    m_menu->addAction(QStringLiteral("Open Halvane"), this, [this] {
        if (m_actions.openMainWindow)
            m_actions.openMainWindow();
    });
    m_menu->addAction(QStringLiteral("Settings…"), this, [this] {
        if (m_actions.openSettings)
            m_actions.openSettings();
    });
    QAction *update = m_menu->addAction(QStringLiteral("Check for Updates…"), &updater, &Updater::checkForUpdates);
    update->setEnabled(updater.canCheckForUpdates());
    connect(&updater, &Updater::canCheckForUpdatesChanged, update, &QAction::setEnabled);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Halvane"), this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });

    m_icon = new QSystemTrayIcon(SymbolImage::icon(QStringLiteral("water.waves"), theme::surfaceWater()), this);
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
    delete m_popover.data();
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

void TrayController::togglePopover() {
    if (m_popover && m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    auto *popover = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popover);
    layout->addWidget(new MenuBarView(m_engine, popover));
    popover->resize(popoverWidth, popoverHeight);
    // The icon's place is only known once the tray has embedded it, so read it now, at the click.
    const QRect icon = m_icon->geometry();
    if (icon.isValid()) {
        popover->move(icon.right() - popoverWidth + 1, icon.bottom() + 1);
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        popover->move(area.right() - popoverWidth, area.top());
    }
    m_popover = popover;
    popover->show();
}

} // namespace halvane

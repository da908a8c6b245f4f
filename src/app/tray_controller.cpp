/*
 * Keeps the tray icon, its context menu and the popover in step with whether the desktop shows a
 * system tray. The constructor reads TrayPresence once, so availability is known before any icon
 * exists. Later shownChanged signals go through checkTray: a returning tray is reported at once,
 * while a lost one is reported only after lossGraceSeconds through the Scheduler. setAvailable
 * shows or hides the icon and popover and emits trayAvailabilityChanged. The icon, the menu and
 * the popover are each made on first need and then reused.
 */
#include "app/tray_controller.h"

#include "app/check_for_updates_view.h"
#include "platform/log.h"
#include "platform/scheduler.h"
#include "platform/tray_presence.h"
#include "platform/updater.h"
#include "ui/common/symbol_image.h"
#include "ui/common/theme.h"
#include "ui/popover/popover_window.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace halvane {

TrayController::TrayController(PopoverSource popover, Updater &updater, TrayPresence &presence, Scheduler &scheduler,
                               Actions actions, QObject *parent)
    : QObject(parent), m_actions(std::move(actions)), m_popoverSource(std::move(popover)), m_updater(updater),
      m_presence(presence), m_scheduler(scheduler) {
    connect(&m_presence, &TrayPresence::shownChanged, this, &TrayController::checkTray);
    // The first answer counts at once: the application decides its home from it.
    m_available = m_presence.isShown();
    if (!m_available)
        Log::line(QStringLiteral("⚠️ No system tray here: the main window stays reachable instead"));
}

// Built once and cached. The menu has no parent, so the destructor deletes it. Each action may be
// empty, so it is checked before the call.
QMenu *TrayController::contextMenu() {
    if (m_menu)
        return m_menu;
    m_menu = new QMenu;
    m_menu->addAction(theme::applicationIcon(), QStringLiteral("Open Halvane"), this, [this] {
        if (m_actions.openMainWindow)
            m_actions.openMainWindow();
    });
    m_menu->addAction(QStringLiteral("Settings…"), this, [this] {
        if (m_actions.openSettings)
            m_actions.openSettings();
    });
    CheckForUpdatesView::addTo(*m_menu, m_updater);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Halvane"), this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    return m_menu;
}

void TrayController::showIcon() {
    if (m_icon)
        return;
    // The wave symbol where its font is installed; otherwise the application's own icon rather than a placeholder.
    const QIcon trayIcon = SymbolImage::fontAvailable()
                               ? SymbolImage::icon(QStringLiteral("water.waves"), theme::surfaceWater())
                               : theme::applicationIcon();
    m_icon = new QSystemTrayIcon(trayIcon, this);
    m_icon->setToolTip(QStringLiteral("Halvane"));
    // If the menu was already asked for, that same menu is attached.
    m_icon->setContextMenu(contextMenu());
    // Only Trigger (a plain click) toggles the popover; other activation reasons are ignored here.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePopover();
    });
    // Without a tray the icon is made but stays hidden; setAvailable(true) shows it later.
    if (m_available)
        m_icon->show();
}

PopoverWindow *TrayController::popover() {
    // m_popover is a QPointer, so if the window was destroyed it reads null and the source is
    // asked again.
    if (!m_popover && m_popoverSource)
        m_popover = &m_popoverSource();
    return m_popover;
}

TrayController::~TrayController() {
    // Drops a pending loss report, whose lambda captures this.
    m_scheduler.cancel(m_lossGrace);
    delete m_menu;
}

void TrayController::checkTray() {
    // A tray that is back cancels any pending report at once.
    if (m_presence.isShown()) {
        m_scheduler.cancel(m_lossGrace);
        m_lossGrace = 0;
        setAvailable(true);
    } else if (m_available && !m_lossGrace) {
        m_lossGrace = m_scheduler.after(lossGraceSeconds, [this] {
            m_lossGrace = 0;
            setAvailable(false);
        });
    }
}

void TrayController::setAvailable(bool available) {
    // Equal values return early, so the signal fires only on a real change.
    if (available == m_available)
        return;
    m_available = available;
    if (available) {
        Log::line(QStringLiteral("✅ System tray found: the tray icon is back"));
        if (m_icon)
            m_icon->show();
    } else {
        Log::line(QStringLiteral("⚠️ The system tray went away: the main window stays reachable instead"));
        // The popover opens under the icon, so it is hidden together with the icon.
        if (m_popover)
            m_popover->hide();
        if (m_icon)
            m_icon->hide();
    }
    Q_EMIT trayAvailabilityChanged(available);
}

QRect TrayController::iconGeometry() const {
    return m_icon ? m_icon->geometry() : QRect();
}

void TrayController::togglePopover() {
    if (!popover())
        return;
    // The icon's place is only known once the tray has embedded it, so read it now, at the click.
    m_popover->toggleUnder(m_iconPlaceKnown ? iconGeometry() : QRect());
}

void TrayController::showPopover() {
    // An already visible popover is not moved.
    if (popover() && !m_popover->isVisible())
        m_popover->showUnder(m_iconPlaceKnown ? iconGeometry() : QRect());
}

} // namespace halvane

#include "app/app_delegate.h"

#include "backend/auth_manager.h"
#include "platform/linux/x11_window_state.h"
#include "platform/log.h"
#include "ui/quick_start/quick_start_panel.h"
#include "ui/quick_start/quick_start_view.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace halvane {

AppDelegate::AppDelegate(DiveManager &engine, CallbackHandler oauthCallback, QObject *parent)
    : QObject(parent), m_engine(engine), m_oauthCallback(std::move(oauthCallback)) {}

AppDelegate::~AppDelegate() {
    delete m_quickStartWindow.data();
}

void AppDelegate::handleHotKeyActivated() {
    QTimer::singleShot(0, this, &AppDelegate::toggleQuickStartWindow);
}

void AppDelegate::toggleQuickStartWindow() {
    if (m_quickStartWindow && m_quickStartWindow->isVisible()) {
        closeQuickStartWindow();
        return;
    }
    // Every opening builds a new panel, so its form starts fresh; a hidden old one is dropped, not reshown.
    if (m_quickStartWindow)
        m_quickStartWindow->deleteLater();

    QPointer<AppDelegate> self(this);
    auto *panel = new QuickStartPanel(m_engine, m_quickStartServices, [self] {
        if (self)
            self->closeQuickStartWindow();
    });
    panel->installEventFilter(this);
    panel->placeCentred();
    m_quickStartWindow = panel;
    panel->show();
    panel->raise();
    panel->activateWindow();
    // The hotkey's key press reached our own grab, not Qt, so the panel asks to be activated as the user's agent
    // (eventFilter): once it is first exposed, since a window manager that handles the request before it maps the
    // panel holds back that expose, and one that gets it earlier than the map may drop it.
    if (QWindow *window = panel->windowHandle())
        window->installEventFilter(this);
    // Lay the panel out while the window manager maps it, so its first expose only paints.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void AppDelegate::warmUpQuickStart() {
    QuickStartPanel panel(m_engine, m_quickStartServices, {});
    panel.setAttribute(Qt::WA_DeleteOnClose, false);
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    panel.view()->render(&image);
}

void AppDelegate::closeQuickStartWindow() {
    if (QWidget *window = m_quickStartWindow) {
        m_quickStartWindow = nullptr;
        window->close();
    }
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event) {
    // The panel closed by any means (its close button included): forget it so the next hotkey opens a new one.
    if (event->type() == QEvent::Close && watched == m_quickStartWindow.data())
        m_quickStartWindow = nullptr;
    if (event->type() == QEvent::Expose && m_quickStartWindow && watched == m_quickStartWindow->windowHandle() &&
        m_quickStartWindow->windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        X11WindowState::activate(m_quickStartWindow->winId());
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::openURLs(const QList<QUrl> &urls) {
    for (const QUrl &url : urls) {
        if (url.scheme() != QLatin1String("halvane"))
            continue;
        Log::line(QStringLiteral("🔗 Received OAuth callback: ") + AuthManager::loggableUrl(url));
        QPointer<AppDelegate> self(this);
        QTimer::singleShot(0, this, [self, url] {
            if (self && self->m_oauthCallback)
                self->m_oauthCallback(url);
        });
    }
}

} // namespace halvane

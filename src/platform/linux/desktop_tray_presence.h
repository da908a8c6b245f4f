#pragma once

#include "platform/tray_presence.h"

#include <QByteArray>
#include <QDBusConnection>

struct xcb_connection_t;
class QDBusServiceWatcher;
class QSocketNotifier;

namespace halvane {

// The tray as Qt's tray icon meets it on Linux: a status-notifier host (KDE's watcher with a registered host, which
// GNOME's AppIndicator extension and most panels provide) or an XEmbed system tray (the owner of the
// _NET_SYSTEM_TRAY_S<screen> selection). Both are followed without polling: the watcher's host signals and its name
// on the bus, and the selection's owner changes through XFixes on a connection of our own.
//
// Qt picks one of the two once, when its first tray icon is made: the status-notifier host when one is registered
// then, else XEmbed, and it keeps that choice. So the tray counts as shown while the kind Qt picked has a host;
// build this before the icon, so both see the same desktop.
class DesktopTrayPresence final : public TrayPresence {
    Q_OBJECT
public:
    enum class Kind { statusNotifier, xembed };

    static const QString watcherService;
    static const QString watcherPath;
    static const QString watcherInterface;

    // `bus` not connected: no status-notifier host is looked for. `display` empty: no X server is asked.
    DesktopTrayPresence(QDBusConnection bus, QByteArray display, QObject *parent = nullptr);
    ~DesktopTrayPresence() override;

    bool isShown() const override;
    Kind kind() const { return m_kind; }
    bool hasStatusNotifierHost() const { return m_statusNotifierHost; }
    bool hasXEmbedTray() const { return m_xembedTray; }

private Q_SLOTS:
    void onHostsChanged();

private:
    void askStatusNotifierHost();
    void openDisplay(const QByteArray &display);
    void readXEvents();
    void update(bool statusNotifierHost, bool xembedTray);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    xcb_connection_t *m_connection = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    quint32 m_selection = 0;
    quint8 m_xfixesEvent = 0;
    bool m_statusNotifierHost = false;
    bool m_xembedTray = false;
    bool m_shown = false;
    quint64 m_asks = 0;
    Kind m_kind = Kind::xembed;
};

} // namespace halvane

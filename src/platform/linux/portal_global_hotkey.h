#pragma once

#include "platform/global_hotkey.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QDBusMessage;

namespace halvane {

// The hotkey on Wayland, where no program may grab keys: the desktop portal's GlobalShortcuts interface binds one
// shortcut for this program (with the chord as the preferred trigger, which the desktop may let the user change) and
// tells when it is activated. The shortcut goes with CreateSession, as KDE Plasma 5.27 takes it only there; the
// session's fixed token names the desktop's record of it, so the keys the user set there stay from one launch to
// the next. It counts as bound once CreateSession's answer or ListShortcuts names it; only otherwise is BindShortcuts
// asked (which on KDE would only open its settings). A portal session binds only once, so a new chord closes the
// session and binds anew in a fresh one.
//
// Signals count only from the portal that made the session (its unique bus name): when the portal's name changes
// owner the session is gone, and the chord is bound again with the next portal. Everything is asynchronous; `route()`
// follows what the portal answered. The local monitor is the same application event filter as on X11.
class PortalGlobalHotkey final : public GlobalHotkey {
    Q_OBJECT
public:
    static const QString service;
    static const QString objectPath;
    static const QString interface;
    // The one shortcut this program binds.
    static const QString shortcutId;
    static const QString shortcutDescription;
    // The session handle token, the same at every launch.
    static const QString sessionToken;

    // `currentDesktop` as XDG_CURRENT_DESKTOP gives it ("KDE"), to say where the keys are changed.
    explicit PortalGlobalHotkey(QDBusConnection bus, QObject *parent = nullptr,
                                const QByteArray &currentDesktop = qgetenv("XDG_CURRENT_DESKTOP"));
    ~PortalGlobalHotkey() override;

    // Asks the portal to bind `chord` (false only without a portal); presses arrive once it is bound. A chord the
    // user refused in the desktop's dialog is asked for again only through a new call.
    bool grab(const KeyChord &chord) override;
    // Closes the portal session, so the desktop no longer holds the shortcut for us.
    void ungrab() override;
    bool installLocalMonitor() override;
    void removeLocalMonitor() override;

    Route route() const override { return m_route; }
    QString desktopTrigger() const override { return m_trigger; }
    QString desktopSettingsPlace() const override { return m_settingsPlace; }
    static QString settingsPlaceFor(const QByteArray &currentDesktop);
    // The open session's object path; empty without one.
    QString sessionHandle() const { return m_session; }
    // The unique bus name of the portal that made the open session; empty without one.
    QString portalOwner() const { return m_portalOwner; }

    // The chord as the XDG shortcuts specification writes a trigger ("CTRL+ALT+SHIFT+f"); empty for a key it
    // cannot name.
    static QString triggerFor(const KeyChord &chord);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void onActivated(const QDBusMessage &message);
    void onSessionClosed(const QDBusMessage &message);
    void onShortcutsChanged(const QDBusMessage &message);
    void onPortalOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    // The Request's Response, and the unique name of the portal that answered the call.
    using ResponseHandler = std::function<void(uint response, const QVariantMap &results, const QString &portal)>;

    void sync();
    void createSession();
    void listShortcuts();
    void bindShortcuts();
    // Bound when `results` names our shortcut; the trigger the desktop reports goes to the route.
    bool takeBound(const QVariantMap &results);
    void closeSession();
    // The portal went away with our session: nothing to close there.
    void dropSession();
    // Calls `method` with `arguments` (the options map last, which gets the handle token) and hands the Request's
    // Response to `handler`; a failed call answers as response 2 with no results.
    void request(const QString &method, QVariantList arguments, QVariantMap options, ResponseHandler handler);
    QVariantMap shortcutOptions() const;
    QString newToken();
    void setRoute(Route route, const QString &trigger);
    void becomeUnavailable(const QString &why);

    QDBusConnection m_bus;
    QString m_settingsPlace;
    std::optional<KeyChord> m_wanted;
    std::optional<KeyChord> m_bound; // the chord the open session was bound with (or is being bound with)
    QString m_session;
    QString m_portalOwner;
    bool m_busy = false;
    bool m_unavailable = false;
    bool m_declined = false;
    Route m_route = Route::desktopPending;
    QString m_trigger;
    quint64 m_tokens = 0;
    bool m_localInstalled = false;
};

} // namespace halvane

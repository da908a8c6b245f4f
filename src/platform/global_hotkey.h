#pragma once

#include <QObject>

#include <utility>

namespace halvane {

// One key with its modifiers, in Qt's terms (Qt::Key_F with Qt::ShiftModifier | Qt::AltModifier).
struct KeyChord {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool operator==(const KeyChord &) const = default;
};

// Key presses for the hotkey. The session-wide part reports only presses of the one grabbed chord: it never sees a
// stream of the user's keystrokes. The local part sees key presses in this program's own windows and passes them on,
// except a press that the receiver of keyPressed claims as the shortcut: that one types nothing.
class GlobalHotkey : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts reporting presses of `chord` anywhere in the session (further modifiers held with it, Caps and Num Lock
    // do not matter; the modifiers held are reported); replaces an earlier chord. False when the system gives no
    // such monitor (no display, or another program holds it).
    virtual bool grab(const KeyChord &chord) = 0;
    virtual void ungrab() = 0;
    virtual bool installLocalMonitor() = 0;
    virtual void removeLocalMonitor() = 0;

    // Who turns the chord into presses: this program itself (a grab), or the desktop (Wayland's portal), which may
    // still be asked, may have bound it (and reports its own trigger), may have been refused it by the user, or
    // offers no global shortcuts at all.
    enum class Route { grab, desktopPending, desktopBound, desktopDeclined, desktopUnavailable };
    virtual Route route() const { return Route::grab; }
    // The trigger as the desktop describes it ("Shift+Alt+F"); empty when it reported none.
    virtual QString desktopTrigger() const { return {}; }
    // Where the user changes the keys when the desktop binds them ("KDE's System Settings › Shortcuts"); empty where
    // this program grabs the keys itself.
    virtual QString desktopSettingsPlace() const { return {}; }

    // Called by a receiver of keyPressed while it handles the press: the press was the shortcut, which must not reach
    // the focused control as well.
    void claimPress() { m_claimed = true; }

Q_SIGNALS:
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    // The desktop saw its trigger for our shortcut (whatever keys it binds now).
    void desktopShortcutActivated();
    void routeChanged();

protected:
    // A press the local monitor saw in one of this program's windows, reported; true when it was claimed.
    bool reportLocalPress(int key, Qt::KeyboardModifiers modifiers) {
        m_claimed = false;
        Q_EMIT keyPressed(key, modifiers);
        return std::exchange(m_claimed, false);
    }

private:
    bool m_claimed = false;
};

} // namespace halvane

#pragma once

#include "platform/desktop_keyboard_shortcut.h"

#include <QObject>
#include <QString>

#include <optional>

namespace halvane {

class GlobalHotKeyManager;

// What a press of the hotkey truly reaches, and the desktop's own custom shortcut where the desktop lets no program
// bind a global one (GNOME 43: no GlobalShortcuts portal). There the hotkey can become a custom keyboard shortcut that
// runs the quick start command: added only when the user asks, kept in step when the shortcut is recorded anew,
// removed when the hotkey is switched off. Every screen that speaks of the hotkey reads its texts' facts from here.
class QuickStartShortcut final : public QObject {
    Q_OBJECT
public:
    // As the desktop's keyboard settings list it.
    static const QString shortcutName;

    enum class Reach {
        off,                // switched off, or nothing watches the keys yet
        anywhere,           // a session-wide grab, the desktop's portal, or the desktop's own custom shortcut
        waitingForDesktop,  // the portal has not answered yet
        halvaneWindowsOnly, // nothing global is bound: only presses in Halvane's own windows count
    };

    using Binding = DesktopKeyboardShortcut::Binding;

    QuickStartShortcut(GlobalHotKeyManager &hotKeys, DesktopKeyboardShortcut &desktop, QString command,
                       QObject *parent = nullptr);

    GlobalHotKeyManager &hotKeys() const { return m_hotKeys; }
    Reach reach() const;
    // The hotkey is on, the desktop offers apps no global shortcut, and it keeps custom shortcuts we may add to.
    bool isOffered() const;
    // The desktop keeps custom shortcuts we may add to (whatever the hotkey's state).
    bool desktopKeepsShortcuts() const { return m_desktop.isAvailable(); }
    // Ours among the desktop's shortcuts; none when not added.
    std::optional<Binding> binding() const { return m_binding; }
    bool isAdded() const { return m_binding.has_value(); }
    // The last add() could not write the desktop's settings.
    bool addFailed() const { return m_addFailed; }
    // The user's press: adds the recorded shortcut to the desktop's, running the quick start command.
    bool add();
    QString command() const { return m_command; }
    QString desktopName() const { return m_desktop.desktopName(); }
    // The one name of the button that calls add(), wherever it shows ("Add to GNOME Shortcuts").
    QString addButtonTitle() const { return QStringLiteral("Add to %1 Shortcuts").arg(desktopName()); }
    // The keys a press takes now: the desktop's when it holds ours (the portal's trigger, or GNOME's custom shortcut;
    // the user may have changed them there), else the recorded shortcut ("Shift+Alt+F").
    QString keysText() const;

    // "halvane --quick-start" when that name finds this program on the PATH, else its full path (quoted if needed).
    static QString quickStartCommand(const QString &programPath, const QString &foundOnPath);
    // The command for this running program.
    static QString commandForThisProgram();

Q_SIGNALS:
    // Anything read here changed.
    void changed();

private:
    void refresh();
    void hotKeyEnabledChanged();
    void shortcutRecorded();
    void routeChanged();

    GlobalHotKeyManager &m_hotKeys;
    DesktopKeyboardShortcut &m_desktop;
    QString m_command;
    std::optional<Binding> m_binding;
    bool m_addFailed = false;
    bool m_offerLogged = false;
};

} // namespace halvane

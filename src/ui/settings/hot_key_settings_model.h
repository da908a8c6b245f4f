#pragma once

#include "hotkey/quick_start_shortcut.h"

#include <QObject>
#include <QString>

#include <memory>

namespace halvane {

class GlobalHotKeyManager;
class NoDesktopKeyboardShortcut;
class PermissionsManager;

// The Hotkeys tab's rules without pixels: the accessibility gate, which switches are enabled, the test text, and
// what every text says the hotkey reaches (nothing says "from anywhere" unless something global is bound). Every
// value lives in the hotkey service, which stores and applies it.
class HotKeySettingsModel final : public QObject {
    Q_OBJECT
public:
    // `shortcut` absent: the desktop keeps no custom shortcuts to add to.
    HotKeySettingsModel(GlobalHotKeyManager &hotKeys, PermissionsManager &permissions,
                        QuickStartShortcut *shortcut = nullptr, QObject *parent = nullptr);
    ~HotKeySettingsModel() override;

    GlobalHotKeyManager &hotKeys() const { return m_hotKeys; }
    QuickStartShortcut &shortcut() const { return *m_shortcut; }
    // The controls show only while access is granted; otherwise the gate asks for it.
    bool showsControls() const;
    void requestAccessibility();

    bool isEnabled() const;
    void setIsEnabled(bool on);
    bool useAIByDefault() const;
    void setUseAIByDefault(bool on);
    bool autoDiveAfterAI() const;
    void setAutoDiveAfterAI(bool on);
    // Disabling a switch keeps its stored value.
    bool useAIToggleEnabled() const;
    bool autoDiveToggleEnabled() const;
    // "Press " and the keys a press takes now, following every change of them.
    QString testText() const;
    // The line under "Press …" on the test card, the section's footer, the switch's help text and the line under
    // it: each says where a press counts now.
    QString testReachText() const;
    QString footerText() const;
    QString enableToolTip() const;
    // Empty unless the switch is on while nothing global is bound.
    QString enableCaption() const;

    // One sentence on what the desktop did with the shortcut (Wayland's portal, GNOME's own shortcuts) or why it
    // is not global; empty where this program grabs the keys itself.
    QString desktopNote() const;
    // Where the desktop keeps custom shortcuts but lets no app bind a global one: the button that adds ours.
    bool canAddShortcut() const;
    QString addShortcutTitle() const;
    void addShortcut();
    // Offered where the desktop gives apps no global shortcut: bound in the desktop's keyboard settings, it opens
    // the quick start panel of the running instance. Empty otherwise.
    QString fallbackCommand() const;
    // "halvane --quick-start" when that name finds this program on the PATH, else its full path (quoted if needed).
    static QString quickStartCommand(const QString &programPath, const QString &foundOnPath);

Q_SIGNALS:
    // Anything the tab shows changed.
    void changed();

private:
    GlobalHotKeyManager &m_hotKeys;
    PermissionsManager &m_permissions;
    std::unique_ptr<NoDesktopKeyboardShortcut> m_noDesktopShortcut;
    std::unique_ptr<QuickStartShortcut> m_ownShortcut;
    QuickStartShortcut *m_shortcut;
};

} // namespace halvane

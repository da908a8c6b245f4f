#pragma once

#include <QObject>
#include <QString>

namespace halvane {

class GlobalHotKeyManager;
class PermissionsManager;

// The Hotkeys tab's rules without pixels: the accessibility gate, which switches are enabled, the test text.
// Every value lives in the hotkey service, which stores and applies it.
class HotKeySettingsModel final : public QObject {
    Q_OBJECT
public:
    HotKeySettingsModel(GlobalHotKeyManager &hotKeys, PermissionsManager &permissions, QObject *parent = nullptr);

    GlobalHotKeyManager &hotKeys() const { return m_hotKeys; }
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
    // "Press " and the shortcut, following every change of it.
    QString testText() const;

    // Where the desktop owns global shortcuts (Wayland): one sentence on what it did with ours; empty where this
    // program grabs the keys itself.
    QString desktopNote() const;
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
};

} // namespace halvane

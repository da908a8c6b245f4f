#pragma once

#include <QWidget>

class QLabel;

namespace halvane {

class ElidedLabel;
class HotKeyCaptureField;
class SettingsSection;
class HotKeySettingsModel;
class KitButton;
class ShortcutRecorder;
class TextField;
class ToggleSwitch;

// The "Hotkeys" tab: behind an accessibility gate, the global hotkey switch, the shortcut recorder, the quick start
// preferences and a card that tells how to test the shortcut.
class HotKeySettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit HotKeySettingsView(HotKeySettingsModel &model, QWidget *parent = nullptr);

    QWidget *gate() const { return m_gate; }
    QWidget *controls() const { return m_controls; }
    KitButton *enableAccessibilityButton() const { return m_enableAccessibility; }
    ToggleSwitch *enabledToggle() const { return m_enabled; }
    ToggleSwitch *useAIToggle() const { return m_useAI; }
    ToggleSwitch *autoDiveToggle() const { return m_autoDive; }
    HotKeyCaptureField *captureField() const { return m_field; }
    ShortcutRecorder &recorder() const { return *m_recorder; }
    QString hintText() const;
    QString testText() const;
    // The line under the test text, the section's footer and the line under the switch (hidden when empty).
    QString testReachText() const;
    QString footerText() const;
    QLabel *enableCaption() const { return m_enableCaption; }
    // Where the desktop owns global shortcuts: its note, and the command to bind where it offers none.
    QLabel *desktopNote() const { return m_desktopNote; }
    QWidget *commandRow() const { return m_commandRow; }
    QString commandText() const;
    KitButton *copyCommandButton() const { return m_copyCommand; }
    // Adds the hotkey to the desktop's own keyboard shortcuts, where it keeps them but offers apps none.
    KitButton *addShortcutButton() const { return m_addShortcut; }

private:
    QWidget *buildGate();
    QWidget *buildControls();
    void refresh();

    HotKeySettingsModel &m_model;
    ShortcutRecorder *m_recorder;
    QWidget *m_gate = nullptr;
    QWidget *m_controls = nullptr;
    KitButton *m_enableAccessibility = nullptr;
    ToggleSwitch *m_enabled = nullptr;
    ToggleSwitch *m_useAI = nullptr;
    ToggleSwitch *m_autoDive = nullptr;
    HotKeyCaptureField *m_field = nullptr;
    QLabel *m_hint = nullptr;
    ElidedLabel *m_test = nullptr;
    ElidedLabel *m_testReach = nullptr;
    QWidget *m_enabledRow = nullptr;
    QLabel *m_enableCaption = nullptr;
    SettingsSection *m_quick = nullptr;
    KitButton *m_addShortcut = nullptr;
    QLabel *m_desktopNote = nullptr;
    QWidget *m_commandRow = nullptr;
    TextField *m_command = nullptr;
    KitButton *m_copyCommand = nullptr;
};

} // namespace halvane

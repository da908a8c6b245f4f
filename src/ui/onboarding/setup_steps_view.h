#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace halvane {

class BrowserExtensionGuide;
class ElidedLabel;
class KitButton;
class PermissionStepButton;
class PlainButton;
class SetupFlow;
class SymbolView;

// "Setup Required": the terms row, the three permission steps, the hint and the way to the system settings. It
// shows the flow's state and forwards clicks.
class SetupStepsView final : public QWidget {
    Q_OBJECT
public:
    explicit SetupStepsView(SetupFlow &flow, QWidget *parent = nullptr);

    KitButton *termsCheckbox() const { return m_checkbox; }
    PlainButton *termsLink() const { return m_termsLink; }
    PlainButton *privacyLink() const { return m_privacyLink; }
    const QList<PermissionStepButton *> &stepButtons() const { return m_steps; }
    // Empty while no hint applies.
    QString hintText() const;
    // The line on what differs on this session (Wayland); empty where there is none.
    QString sessionNoteText() const;
    KitButton *systemSettingsButton() const { return m_systemSettings; }
    // The quick start shortcut's row: its text (empty where there is none) and its button.
    QString shortcutText() const;
    KitButton *shortcutButton() const { return m_shortcutButton; }
    // Shown while step 2 waits for a browser; none where browsers are not reached through the extension.
    BrowserExtensionGuide *browserGuide() const { return m_browserGuide; }

private:
    void refresh();

    SetupFlow &m_flow;
    KitButton *m_checkbox;
    PlainButton *m_termsLink;
    PlainButton *m_privacyLink;
    QList<PermissionStepButton *> m_steps;
    BrowserExtensionGuide *m_browserGuide = nullptr;
    SymbolView *m_hand;
    QLabel *m_hint;
    QLabel *m_sessionNote = nullptr;
    QLabel *m_shortcutText;
    KitButton *m_shortcutButton;
    KitButton *m_systemSettings;
};

} // namespace halvane

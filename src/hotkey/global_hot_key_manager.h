#pragma once

#include "hotkey/hot_key_key.h"
#include "hotkey/hot_key_modifier.h"
#include "platform/accessibility.h"
#include "platform/global_hotkey.h"
#include "platform/scheduler.h"
#include "platform/shared_instance.h"
#include "platform/user_defaults.h"

#include <QObject>

#include <optional>

namespace halvane {

// The system-wide hotkey: its shortcut and the quick start preferences, stored in the settings, and the watching of
// key presses. A recognised press is announced as GlobalHotKeyActivated.
class GlobalHotKeyManager : public QObject, public SharedInstance<GlobalHotKeyManager> {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool useAIByDefault READ useAIByDefault WRITE setUseAIByDefault NOTIFY useAIByDefaultChanged)
    Q_PROPERTY(bool autoDiveAfterAI READ autoDiveAfterAI WRITE setAutoDiveAfterAI NOTIFY autoDiveAfterAIChanged)
    Q_PROPERTY(halvane::HotKeyModifier modifier1 READ modifier1 WRITE setModifier1 NOTIFY modifier1Changed)
    Q_PROPERTY(
        std::optional<halvane::HotKeyModifier> modifier2 READ modifier2 WRITE setModifier2 NOTIFY modifier2Changed)
    Q_PROPERTY(halvane::HotKeyKey hotKey READ hotKey WRITE setHotKey NOTIFY hotKeyChanged)
    Q_PROPERTY(QString displayString READ displayString NOTIFY displayStringChanged)
public:
    static const QString enabledKey;
    static const QString useAIByDefaultKey;
    static const QString autoDiveAfterAIKey;
    static const QString modifier1Key;
    static const QString modifier2Key;
    static const QString hotKeyKey;

    GlobalHotKeyManager(UserDefaults &defaults, Accessibility &accessibility, GlobalHotkey &keys, Scheduler &scheduler,
                        QObject *parent = nullptr);
    ~GlobalHotKeyManager() override;

    bool isEnabled() const { return m_isEnabled; }
    bool useAIByDefault() const { return m_useAIByDefault; }
    bool autoDiveAfterAI() const { return m_autoDiveAfterAI; }
    HotKeyModifier modifier1() const { return m_modifier1; }
    std::optional<HotKeyModifier> modifier2() const { return m_modifier2; }
    HotKeyKey hotKey() const { return m_hotKey; }
    // Tokens of the installed monitors; monitoring counts as active while `eventMonitor` holds one.
    std::optional<quint64> eventMonitor() const { return m_eventMonitor; }
    std::optional<quint64> localMonitor() const { return m_localMonitor; }

    // Each set runs its change reaction, also when the value stays the same.
    void setIsEnabled(bool enabled);
    void setUseAIByDefault(bool value);
    void setAutoDiveAfterAI(bool value);
    void setModifier1(HotKeyModifier modifier);
    void setModifier2(std::optional<HotKeyModifier> modifier);
    void setHotKey(HotKeyKey key);
    // A recorded shortcut as one change: the chord in between (new first modifier, old key) is never saved or
    // grabbed, and the store is written once.
    void setShortcut(HotKeyModifier modifier1, std::optional<HotKeyModifier> modifier2, HotKeyKey key);

    // "Shift+Alt+F", as log lines write it.
    QString displayString() const;
    // The keys the desktop binds for us where it binds the shortcut itself (its own words; the user may have changed
    // them there), else displayString().
    QString boundKeysText() const;
    // The shortcut as the desktop writes it on screen: "Shift+Alt+F" (changes with displayString).
    QString shortcutText() const;
    // The shortcut as the platform grabs it.
    KeyChord chord() const;

    void startMonitoring();
    void stopMonitoring();
    void saveConfig();

    // While the settings record a new shortcut the current one must arrive there as a key press: the session-wide
    // grab is released and no press matches until recording ends; then the grab returns for the shortcut as it is.
    void setRecording(bool recording);
    bool isRecording() const { return m_recording; }

    // What delivers the presses; on Wayland the desktop, which reports the trigger it bound.
    const GlobalHotkey &keyMonitor() const { return m_keys; }

    // One key-down event: the virtual key code and the event's modifier-flag bits. True when it was the shortcut.
    bool handleKeyEvent(quint16 keyCode, quint64 modifierFlags);

Q_SIGNALS:
    void GlobalHotKeyActivated();
    void isEnabledChanged();
    void useAIByDefaultChanged();
    void autoDiveAfterAIChanged();
    void modifier1Changed();
    void modifier2Changed();
    void hotKeyChanged();
    void displayStringChanged();

private:
    void loadConfig();
    void onKeyPressed(int qtKey, Qt::KeyboardModifiers modifiers);
    void onDesktopActivated();
    void shortcutChanged();
    void postActivation();

    UserDefaults &m_defaults;
    Accessibility &m_accessibility;
    GlobalHotkey &m_keys;
    Scheduler &m_scheduler;

    bool m_isEnabled = true;
    bool m_useAIByDefault = true;
    bool m_autoDiveAfterAI = false;
    HotKeyModifier m_modifier1 = HotKeyModifier::shift;
    std::optional<HotKeyModifier> m_modifier2 = HotKeyModifier::option;
    HotKeyKey m_hotKey = HotKeyKey::f;
    std::optional<quint64> m_eventMonitor;
    std::optional<quint64> m_localMonitor;
    quint64 m_nextToken = 1;
    bool m_recording = false;
};

} // namespace halvane

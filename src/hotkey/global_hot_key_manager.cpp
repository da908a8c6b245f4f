/*
 * Keeps the user's global shortcut (a required modifier, an optional second modifier and one key)
 * plus two option flags in user defaults, and keeps GlobalHotkey watching for that shortcut. The
 * constructor loads the stored values and connects both key signals. Monitoring starts there only
 * if the process is already trusted and the shortcut is enabled; otherwise a later
 * setIsEnabled(true) or startMonitoring starts it. Two optional tokens mark what is active:
 * m_eventMonitor for the session-wide grab or desktop binding, and m_localMonitor for the in-app
 * monitor. A match from either path is deferred through the scheduler and ends in
 * GlobalHotKeyActivated.
 */
#include "hotkey/global_hot_key_manager.h"

#include "platform/log.h"

#include <QPointer>

namespace halvane {

const QString GlobalHotKeyManager::enabledKey = QStringLiteral("hotKeyEnabled");
const QString GlobalHotKeyManager::useAIByDefaultKey = QStringLiteral("hotKeyUseAIByDefault");
const QString GlobalHotKeyManager::autoDiveAfterAIKey = QStringLiteral("hotKeyAutoDiveAfterAI");
const QString GlobalHotKeyManager::modifier1Key = QStringLiteral("hotKeyModifier1");
const QString GlobalHotKeyManager::modifier2Key = QStringLiteral("hotKeyModifier2");
const QString GlobalHotKeyManager::hotKeyKey = QStringLiteral("hotKeyKey");

GlobalHotKeyManager::GlobalHotKeyManager(UserDefaults &defaults, Accessibility &accessibility, GlobalHotkey &keys,
                                         Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_accessibility(accessibility), m_keys(keys), m_scheduler(scheduler) {
    // Settings are loaded before monitoring may start below, so the first grab uses the stored
    // shortcut rather than the member defaults.
    loadConfig();
    connect(&m_keys, &GlobalHotkey::keyPressed, this, &GlobalHotKeyManager::onKeyPressed);
    connect(&m_keys, &GlobalHotkey::desktopShortcutActivated, this, &GlobalHotKeyManager::onDesktopActivated);
    if (!m_accessibility.isProcessTrusted())
        Log::line(QStringLiteral("⏳ Waiting for accessibility permission before registering hotkeys"));
    else if (m_isEnabled)
        startMonitoring();
}

GlobalHotKeyManager::~GlobalHotKeyManager() {
    // The shared instance is cleared only when it is this object, so destroying another instance
    // leaves the registered one in place.
    if (hasShared() && &shared() == this)
        setShared(nullptr);
}

void GlobalHotKeyManager::loadConfig() {
    // Each setting keeps its member default when its key is missing or its stored text does not
    // parse.
    if (const auto v = m_defaults.boolValue(enabledKey))
        m_isEnabled = v.value;
    if (const auto v = m_defaults.boolValue(useAIByDefaultKey))
        m_useAIByDefault = v.value;
    if (const auto v = m_defaults.boolValue(autoDiveAfterAIKey))
        m_autoDiveAfterAI = v.value;
    bool savedFirstModifier = false;
    if (const auto v = m_defaults.stringValue(modifier1Key)) {
        if (const auto m = HotKeyModifier::fromRawValue(v.value)) {
            m_modifier1 = *m;
            savedFirstModifier = true;
        }
    }
    // No second modifier is stored as a missing entry, which only means "none" once a shortcut was saved.
    if (const auto v = m_defaults.stringValue(modifier2Key)) {
        if (const auto m = HotKeyModifier::fromRawValue(v.value))
            m_modifier2 = *m;
    } else if (savedFirstModifier) {
        // With modifier1 saved and modifier2 absent, the second modifier becomes none; with
        // nothing saved at all, it keeps its member default.
        m_modifier2.reset();
    }
    if (const auto v = m_defaults.stringValue(hotKeyKey)) {
        if (const auto k = HotKeyKey::fromRawValue(v.value))
            m_hotKey = *k;
    }
}

// Log lines and screens spell the shortcut one way, this desktop's, not with the Mac's key symbols.
QString GlobalHotKeyManager::displayString() const {
    return shortcutText();
}

QString GlobalHotKeyManager::boundKeysText() const {
    // When the desktop binds the keys itself and has reported its trigger, the text shows that
    // trigger, which may differ from the stored shortcut.
    if (m_keys.route() == GlobalHotkey::Route::desktopBound && !m_keys.desktopTrigger().isEmpty())
        return Log::printable(m_keys.desktopTrigger());
    return displayString();
}

QString GlobalHotKeyManager::shortcutText() const {
    QStringList parts{m_modifier1.linuxName()};
    if (m_modifier2)
        parts << m_modifier2->linuxName();
    parts << m_hotKey.linuxName();
    return parts.join(QLatin1Char('+'));
}

KeyChord GlobalHotKeyManager::chord() const {
    Qt::KeyboardModifiers modifiers = m_modifier1.qtModifier();
    if (m_modifier2)
        modifiers |= m_modifier2->qtModifier();
    return {m_hotKey.qtKey(), modifiers};
}

void GlobalHotKeyManager::setIsEnabled(bool enabled) {
    if (m_isEnabled != enabled) {
        m_isEnabled = enabled;
        Q_EMIT isEnabledChanged();
    }
    // Monitoring is started or stopped, and the value saved, even when it did not change; a
    // repeated true is harmless because startMonitoring returns while a grab token is held.
    if (enabled)
        startMonitoring();
    else
        stopMonitoring();
    m_defaults.setValue(enabledKey, enabled);
}

void GlobalHotKeyManager::setUseAIByDefault(bool value) {
    if (m_useAIByDefault != value) {
        m_useAIByDefault = value;
        Q_EMIT useAIByDefaultChanged();
    }
    m_defaults.setValue(useAIByDefaultKey, value);
}

void GlobalHotKeyManager::setAutoDiveAfterAI(bool value) {
    if (m_autoDiveAfterAI != value) {
        m_autoDiveAfterAI = value;
        Q_EMIT autoDiveAfterAIChanged();
    }
    m_defaults.setValue(autoDiveAfterAIKey, value);
}

void GlobalHotKeyManager::setModifier1(HotKeyModifier modifier) {
    // Comparing before assigning makes the signals fire only on a real change, while saveConfig
    // still writes all three parts every time.
    const bool changed = m_modifier1 != modifier;
    m_modifier1 = modifier;
    if (changed) {
        Q_EMIT modifier1Changed();
        shortcutChanged();
    }
    saveConfig();
}

void GlobalHotKeyManager::setModifier2(std::optional<HotKeyModifier> modifier) {
    const bool changed = m_modifier2 != modifier;
    m_modifier2 = modifier;
    if (changed) {
        Q_EMIT modifier2Changed();
        shortcutChanged();
    }
    saveConfig();
}

void GlobalHotKeyManager::setHotKey(HotKeyKey key) {
    const bool changed = m_hotKey != key;
    m_hotKey = key;
    if (changed) {
        Q_EMIT hotKeyChanged();
        shortcutChanged();
    }
    saveConfig();
}

void GlobalHotKeyManager::setShortcut(HotKeyModifier modifier1, std::optional<HotKeyModifier> modifier2,
                                      HotKeyKey key) {
    const bool changed1 = m_modifier1 != modifier1;
    const bool changed2 = m_modifier2 != modifier2;
    const bool changedKey = m_hotKey != key;
    // All three are assigned before any signal, so listeners see the whole new shortcut, and
    // shortcutChanged runs once, moving the grab once instead of up to three times.
    m_modifier1 = modifier1;
    m_modifier2 = modifier2;
    m_hotKey = key;
    if (changed1)
        Q_EMIT modifier1Changed();
    if (changed2)
        Q_EMIT modifier2Changed();
    if (changedKey)
        Q_EMIT hotKeyChanged();
    if (changed1 || changed2 || changedKey)
        shortcutChanged();
    saveConfig();
}

// A session-wide grab names one combination, so a new shortcut moves the grab; the monitor itself stays.
void GlobalHotKeyManager::shortcutChanged() {
    Q_EMIT displayStringChanged();
    // During a recording the grab is left alone; setRecording(false) grabs chord() afresh, picking
    // up any shortcut set meanwhile.
    if (m_eventMonitor && !m_recording)
        m_keys.grab(chord());
}

void GlobalHotKeyManager::saveConfig() {
    m_defaults.setValue(modifier1Key, m_modifier1.rawValue());
    // A missing second modifier is saved by removing its key, the missing entry that loadConfig
    // reads back as none.
    if (m_modifier2)
        m_defaults.setValue(modifier2Key, m_modifier2->rawValue());
    else
        m_defaults.remove(modifier2Key);
    m_defaults.setValue(hotKeyKey, m_hotKey.rawValue());
    Log::line(QStringLiteral("💾 Hotkey config saved: ") + displayString());
}

void GlobalHotKeyManager::startMonitoring() {
    if (m_eventMonitor)
        return;
    // While recording, the grab waits for the end of the recording.
    const bool watching = m_recording || m_keys.grab(chord());
    if (watching)
        m_eventMonitor = m_nextToken++;
    // Without a session-wide monitor a later start comes back here: keep a single local monitor.
    if (!m_localMonitor && m_keys.installLocalMonitor())
        m_localMonitor = m_nextToken++;
    // The line says what is watched now; a desktop that binds the keys itself reports its answer later.
    if (!watching)
        Log::line(QStringLiteral("⚠️ Hotkey not available system-wide: ") + displayString());
    else if (m_keys.route() == GlobalHotkey::Route::grab)
        Log::line(QStringLiteral("✅ Starting global hotkey monitoring: ") + displayString());
    else
        Log::line(QStringLiteral("⏳ Asking the desktop to bind the global hotkey: ") + displayString());
}

void GlobalHotKeyManager::stopMonitoring() {
    // Ungrab and monitor removal run only for what was installed, so stopping twice touches
    // GlobalHotkey once; the log line is written every time.
    if (m_eventMonitor) {
        m_keys.ungrab();
        m_eventMonitor.reset();
    }
    if (m_localMonitor) {
        m_keys.removeLocalMonitor();
        m_localMonitor.reset();
    }
    Log::line(QStringLiteral("🔓 Global hotkey monitoring stopped"));
}

void GlobalHotKeyManager::setRecording(bool recording) {
    if (m_recording == recording)
        return;
    m_recording = recording;
    // Without a grab token there is nothing to release or restore; the flag alone makes both key
    // handlers ignore presses.
    if (!m_eventMonitor)
        return;
    if (recording) {
        m_keys.ungrab();
    } else if (!m_keys.grab(chord())) {
        Log::line(QStringLiteral("⚠️ Hotkey not available system-wide: ") + displayString());
        m_eventMonitor.reset();
    }
}

void GlobalHotKeyManager::onKeyPressed(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (m_recording)
        return;
    const auto key = HotKeyKey::fromQtKey(qtKey);
    if (!key)
        return; // outside the 31 keys: never matches
    // Recognised, the press ends here: pressed in one of our own text fields, the shortcut types nothing there.
    if (handleKeyEvent(key->keyCode(), HotKeyModifier::flagsFromQt(modifiers)))
        m_keys.claimPress();
}

// The desktop matched its own keys, which need not be ours: the line names the keys the user pressed.
void GlobalHotKeyManager::onDesktopActivated() {
    // Unlike onKeyPressed, this also needs the grab token, since a desktop binding only exists on
    // the session-wide route.
    if (m_recording || !m_eventMonitor)
        return;
    Log::line(QStringLiteral("🔥 Hotkey detected: ") + boundKeysText());
    QPointer<GlobalHotKeyManager> self(this);
    m_scheduler.after(0, [self] {
        if (self)
            self->postActivation();
    });
}

bool GlobalHotKeyManager::handleKeyEvent(quint16 keyCode, quint64 modifierFlags) {
    if (keyCode != m_hotKey.keyCode())
        return false;
    // Modifiers are checked as required bits, not as an exact set: for a shortcut of two modifiers
    // and K, holding those two plus a third modifier with K still matches.
    if (!(modifierFlags & m_modifier1.modifierFlag()))
        return false;
    if (m_modifier2 && !(modifierFlags & m_modifier2->modifierFlag()))
        return false;
    Log::line(QStringLiteral("🔥 Hotkey detected: ") + displayString());
    QPointer<GlobalHotKeyManager> self(this);
    // The activation runs on a later scheduler turn, after the key event returns; the QPointer
    // drops it if the manager was destroyed in between.
    m_scheduler.after(0, [self] {
        if (self)
            self->postActivation();
    });
    return true;
}

void GlobalHotKeyManager::postActivation() {
    Log::line(QStringLiteral("🔥 Hotkey pressed! Opening quick focus..."));
    Q_EMIT GlobalHotKeyActivated();
}

} // namespace halvane

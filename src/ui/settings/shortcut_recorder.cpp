#include "ui/settings/shortcut_recorder.h"

#include "hotkey/global_hot_key_manager.h"
#include "platform/log.h"

namespace halvane {

const QString ShortcutRecorder::capturingFieldText = QStringLiteral("Press shortcut...");
const QString ShortcutRecorder::capturingHint = QStringLiteral("Press your desired key combination...");
const QString ShortcutRecorder::idleHint = QStringLiteral("Click or press Space to change shortcut");
const QString ShortcutRecorder::desktopDecidesHint =
    QStringLiteral("Your desktop decides the keys: a shortcut recorded here is only offered to it. Change the keys in "
                   "%1.");
const QString ShortcutRecorder::shiftOnlyRefusal =
    QStringLiteral("Add Control, Alt or Super: with Shift alone the shortcut would take a capital letter away from "
                   "every application.");

namespace {

std::optional<HotKeyModifier> firstHeld(quint64 flags, std::initializer_list<HotKeyModifier::Case> order,
                                        std::optional<HotKeyModifier> except = std::nullopt) {
    for (const HotKeyModifier::Case c : order) {
        const HotKeyModifier modifier(c);
        if ((flags & modifier.modifierFlag()) && modifier != except)
            return modifier;
    }
    return std::nullopt;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(GlobalHotKeyManager &hotKeys, QObject *parent)
    : QObject(parent), m_hotKeys(hotKeys) {}

ShortcutRecorder::~ShortcutRecorder() {
    // A window closed mid-recording hands the grab back.
    if (m_isCapturing)
        m_hotKeys.setRecording(false);
}

QString ShortcutRecorder::fieldText() const {
    return m_isCapturing ? capturingFieldText : m_hotKeys.shortcutText();
}

QString ShortcutRecorder::hintText() const {
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (m_isCapturing)
        return capturingHint;
    const GlobalHotkey &keys = m_hotKeys.keyMonitor();
    const bool desktopBinds =
        keys.route() == GlobalHotkey::Route::desktopPending || keys.route() == GlobalHotkey::Route::desktopBound;
    if (desktopBinds && !keys.desktopSettingsPlace().isEmpty())
        return desktopDecidesHint.arg(keys.desktopSettingsPlace());
    return idleHint;
}

void ShortcutRecorder::setRefusal(const QString &text) {
    if (m_refusal == text)
        return;
    m_refusal = text;
    Q_EMIT refusalChanged();
}

void ShortcutRecorder::startCapture() {
    setRefusal(QString());
    if (m_isCapturing)
        return;
    m_isCapturing = true;
    m_hotKeys.setRecording(true);
    Q_EMIT isCapturingChanged(true);
}

void ShortcutRecorder::stopCapture() {
    if (!m_isCapturing)
        return;
    m_isCapturing = false;
    m_hotKeys.setRecording(false);
    Q_EMIT isCapturingChanged(false);
}

bool ShortcutRecorder::isModifierKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

std::optional<ShortcutRecorder::Shortcut> ShortcutRecorder::mapCapture(quint64 maskedFlags, quint16 keyCode) {
    const auto first = firstHeld(
        maskedFlags, {HotKeyModifier::command, HotKeyModifier::control, HotKeyModifier::option, HotKeyModifier::shift});
    const auto key = HotKeyKey::fromKeyCode(keyCode);
    if (!first || !key)
        return std::nullopt;
    const auto second = firstHeld(
        maskedFlags, {HotKeyModifier::shift, HotKeyModifier::option, HotKeyModifier::control, HotKeyModifier::command},
        first);
    return Shortcut{*first, second, *key};
}

ShortcutRecorder::Outcome ShortcutRecorder::handleKeyPress(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (!m_isCapturing || isModifierKey(qtKey))
        return Outcome::ignored;
    if (qtKey == Qt::Key_Escape) {
        setRefusal(QString());
        stopCapture();
        return Outcome::cancelled;
    }
    const quint64 flags = HotKeyModifier::flagsFromQt(modifiers) & modifierMask;
    if (flags == 0)
        return Outcome::ignored;
    const auto key = HotKeyKey::fromQtKey(qtKey);
    const auto shortcut = key ? mapCapture(flags, key->keyCode()) : std::nullopt;
    if (!shortcut) {
        setRefusal(QString());
        stopCapture();
        return Outcome::refusedKey;
    }
    // Shift alone would take the key's capital letter from every other application.
    if (flags == HotKeyModifier(HotKeyModifier::shift).modifierFlag()) {
        setRefusal(shiftOnlyRefusal);
        return Outcome::refusedModifiers;
    }
    setRefusal(QString());
    m_hotKeys.setShortcut(shortcut->modifier1, shortcut->modifier2, shortcut->key);
    Log::line(QStringLiteral("✅ Hotkey saved: ") + m_hotKeys.displayString());
    stopCapture();
    return Outcome::saved;
}

} // namespace halvane

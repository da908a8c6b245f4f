#pragma once

#include "hotkey/hot_key_key.h"
#include "hotkey/hot_key_modifier.h"

#include <QObject>
#include <QString>

#include <optional>

namespace halvane {

class GlobalHotKeyManager;

// The Hotkeys tab's shortcut recorder without pixels: idle or capturing; while capturing it receives every key
// press of Halvane's windows, and the first press with a modifier becomes the new shortcut. The session-wide grab
// is lent out meanwhile, so the current shortcut is recorded rather than triggered.
class ShortcutRecorder final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
    Q_PROPERTY(QString refusal READ refusal NOTIFY refusalChanged)
public:
    struct Shortcut {
        HotKeyModifier modifier1;
        std::optional<HotKeyModifier> modifier2;
        HotKeyKey key;
        bool operator==(const Shortcut &) const = default;
    };
    enum class Outcome {
        ignored,          // not capturing, a modifier alone, or no modifier held: still capturing
        cancelled,        // Escape
        saved,            // the service holds the new shortcut
        refusedKey,       // a key outside the 31: back to idle, unchanged
        refusedModifiers, // Shift alone: a message, still capturing
    };

    static const QString capturingFieldText;
    static const QString capturingHint;
    static const QString idleHint;
    // Where the desktop binds the keys itself (the portal), in place of idleHint; %1 names where they are changed.
    static const QString desktopDecidesHint;
    static const QString shiftOnlyRefusal;
    // The four modifier-flag bits the recorder looks at.
    static constexpr quint64 modifierMask = 0x1E0000;

    explicit ShortcutRecorder(GlobalHotKeyManager &hotKeys, QObject *parent = nullptr);
    ~ShortcutRecorder() override;

    bool isCapturing() const { return m_isCapturing; }
    // Why the last press was not taken; empty when there is nothing to say.
    QString refusal() const { return m_refusal; }
    QString fieldText() const;
    QString hintText() const;

    void startCapture();
    void stopCapture();
    // One key press in Halvane's windows, in Qt's terms.
    Outcome handleKeyPress(int qtKey, Qt::KeyboardModifiers modifiers);

    // First modifier: the first held of command, control, option, shift; second: the first other held of shift,
    // option, control, command; the key by its virtual key code. Nothing without a modifier or outside the 31 keys.
    static std::optional<Shortcut> mapCapture(quint64 maskedFlags, quint16 keyCode);
    // Presses of a modifier key alone never end capture.
    static bool isModifierKey(int qtKey);

Q_SIGNALS:
    void isCapturingChanged(bool capturing);
    void refusalChanged();

private:
    void setRefusal(const QString &text);

    GlobalHotKeyManager &m_hotKeys;
    bool m_isCapturing = false;
    QString m_refusal;
};

} // namespace halvane

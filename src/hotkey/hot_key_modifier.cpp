/*
 * Gives each of the four modifiers its stored text, its desktop name, its event flag bit and its
 * Qt modifier, each through a switch over the case. fromRawValue() and flagsFromQt() walk
 * allCases() to go the other way.
 */
#include "hotkey/hot_key_modifier.h"

namespace halvane {

const QList<HotKeyModifier> &HotKeyModifier::allCases() {
    static const QList<HotKeyModifier> cases = {shift, control, option, command};
    return cases;
}

// The match is on the full stored text, symbol included: "⌥ Option" gives option, but "Option"
// gives nullopt.
std::optional<HotKeyModifier> HotKeyModifier::fromRawValue(const QString &raw) {
    for (const HotKeyModifier &m : allCases())
        if (m.rawValue() == raw)
            return m;
    return std::nullopt;
}

QString HotKeyModifier::rawValue() const {
    switch (m_case) {
    case shift:
        return QStringLiteral("⇧ Shift");
    case control:
        return QStringLiteral("⌃ Control");
    case option:
        return QStringLiteral("⌥ Option");
    case command:
        return QStringLiteral("⌘ Command");
    }
    // Reached only for a value outside the enum.
    return {};
}

QString HotKeyModifier::linuxName() const {
    switch (m_case) {
    case shift:
        return QStringLiteral("Shift");
    case control:
        return QStringLiteral("Ctrl");
    case option:
        return QStringLiteral("Alt");
    case command:
        return QStringLiteral("Super");
    }
    return {};
}

// Each modifier has its own single bit, so several can be ORed into one flags value and tested
// apart.
quint64 HotKeyModifier::modifierFlag() const {
    switch (m_case) {
    case shift:
        return 0x20000;
    case control:
        return 0x40000;
    case option:
        return 0x80000;
    case command:
        return 0x100000;
    }
    return 0;
}

Qt::KeyboardModifier HotKeyModifier::qtModifier() const {
    switch (m_case) {
    case shift:
        return Qt::ShiftModifier;
    case control:
        return Qt::ControlModifier;
    case option:
        return Qt::AltModifier;
    case command:
        return Qt::MetaModifier;
    }
    return Qt::NoModifier;
}

// For example, Shift|Alt gives 0x20000|0x80000 = 0xA0000. Qt modifiers outside the four, such as
// the keypad flag, are dropped.
quint64 HotKeyModifier::flagsFromQt(Qt::KeyboardModifiers modifiers) {
    quint64 flags = 0;
    for (const HotKeyModifier &m : allCases())
        if (modifiers & m.qtModifier())
            flags |= m.modifierFlag();
    return flags;
}

} // namespace halvane

#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace halvane {

// One modifier of the hotkey. The raw value is the display text and what the settings store holds.
class HotKeyModifier {
public:
    enum Case { shift, control, option, command };

    constexpr HotKeyModifier(Case c = shift) : m_case(c) {}

    static const QList<HotKeyModifier> &allCases();
    static std::optional<HotKeyModifier> fromRawValue(const QString &raw);

    Case value() const { return m_case; }
    QString rawValue() const;
    // The name a Linux desktop shows in a shortcut ("Shift", "Ctrl", "Alt", "Super").
    QString linuxName() const;
    // The event modifier-flag bit the shortcut's key events carry.
    quint64 modifierFlag() const;
    // The same modifier in Qt's terms (option is Alt, command is the Super/Meta key).
    Qt::KeyboardModifier qtModifier() const;
    // The modifier-flag bits of a set of Qt modifiers.
    static quint64 flagsFromQt(Qt::KeyboardModifiers modifiers);

    bool operator==(const HotKeyModifier &) const = default;

private:
    Case m_case;
};

} // namespace halvane

Q_DECLARE_METATYPE(halvane::HotKeyModifier)

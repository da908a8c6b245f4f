#pragma once

#include "platform/global_hotkey.h"

#include <QObject>
#include <QString>

#include <optional>

namespace halvane {

// The one keyboard shortcut this program keeps among the desktop's own custom shortcuts: the desktop grabs the keys
// and runs a command (GNOME's "Custom Shortcuts"). Only ours is ever written or removed; the user's other shortcuts
// are left exactly as they are.
class DesktopKeyboardShortcut : public QObject {
    Q_OBJECT
public:
    // Ours, as the desktop holds it now (the user may have changed its keys in the desktop's settings).
    struct Binding {
        QString name;
        QString command;
        // The keys, when they are ones this program can record; none for other keys or none at all.
        std::optional<KeyChord> chord;
        // The keys as the desktop's settings show them ("Shift+Alt+F"); empty when it holds no keys.
        QString keysText;
        bool operator==(const Binding &) const = default;
    };

    using QObject::QObject;

    // Whether this desktop keeps custom shortcuts that this program can add to.
    virtual bool isAvailable() const = 0;
    // The desktop's name for texts ("GNOME").
    virtual QString desktopName() const = 0;
    // Ours; none when it is not among the desktop's shortcuts.
    virtual std::optional<Binding> binding() const = 0;
    // Adds ours, or changes it in place. False, with a log line, when the desktop's settings could not be written.
    virtual bool set(const QString &name, const QString &command, const KeyChord &chord) = 0;
    // Takes ours out, and only ours.
    virtual bool remove() = 0;

Q_SIGNALS:
    // Ours was added, changed or removed, here or in the desktop's settings.
    void changed();
};

} // namespace halvane

namespace halvane {

// A desktop that keeps no custom shortcuts for programs to add to.
class NoDesktopKeyboardShortcut final : public DesktopKeyboardShortcut {
    Q_OBJECT
public:
    using DesktopKeyboardShortcut::DesktopKeyboardShortcut;
    bool isAvailable() const override { return false; }
    QString desktopName() const override { return {}; }
    std::optional<Binding> binding() const override { return std::nullopt; }
    bool set(const QString &, const QString &, const KeyChord &) override { return false; }
    bool remove() override { return false; }
};

} // namespace halvane

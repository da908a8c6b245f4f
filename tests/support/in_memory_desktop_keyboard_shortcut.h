#pragma once

#include "platform/desktop_keyboard_shortcut.h"
#include "platform/linux/gnome_custom_shortcut.h"

namespace halvane::test {

// GNOME's custom shortcuts as the test holds them: what was written, and changes the user makes in the desktop's
// own keyboard settings.
class InMemoryDesktopKeyboardShortcut final : public DesktopKeyboardShortcut {
    Q_OBJECT
public:
    bool isAvailable() const override { return available; }
    QString desktopName() const override { return QStringLiteral("GNOME"); }
    std::optional<Binding> binding() const override { return stored; }
    bool set(const QString &name, const QString &command, const KeyChord &chord) override {
        ++sets;
        if (!available || !writable)
            return false;
        stored =
            Binding{name, command, chord, GnomeCustomShortcut::keysTextFor(GnomeCustomShortcut::acceleratorFor(chord))};
        Q_EMIT changed();
        return true;
    }
    bool remove() override {
        ++removes;
        stored.reset();
        Q_EMIT changed();
        return true;
    }

    // The user gives ours other keys (or none) in the desktop's settings.
    void changeKeysInDesktop(const QString &accelerator) {
        stored->chord = GnomeCustomShortcut::chordFrom(accelerator);
        stored->keysText = GnomeCustomShortcut::keysTextFor(accelerator);
        Q_EMIT changed();
    }

    bool available = true;
    bool writable = true;
    std::optional<Binding> stored;
    int sets = 0;
    int removes = 0;
};

} // namespace halvane::test

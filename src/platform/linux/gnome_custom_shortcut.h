#pragma once

#include "platform/desktop_keyboard_shortcut.h"

#include <QByteArray>

struct _GSettings;
struct _GSettingsSchema;

namespace halvane {

// GNOME's custom keyboard shortcuts, kept by GNOME's settings daemon in GSettings: the list
// `org.gnome.settings-daemon.plugins.media-keys custom-keybindings` names a path per shortcut, and each path holds
// the relocatable schema `…media-keys.custom-keybinding` (name, command, binding). Ours lives at a path of its own
// (`…/halvane/`, or `…/halvane-2/` and on when the user holds that one), which is appended to the list and taken out
// of it again. Only an entry whose command is Halvane's quick start is ours: any other entry, under whatever name,
// is the user's and is never changed or removed.
//
// Offered on GNOME only, and only when the schemas are installed (they come with GNOME's settings daemon).
class GnomeCustomShortcut final : public DesktopKeyboardShortcut {
    Q_OBJECT
public:
    static const QString listSchema;
    static const QString entrySchema;
    static const QString listKey;
    static const QString defaultPath;

    // Paths tried after `defaultPath`, as "…/halvane-2/" and on.
    static constexpr int maxPaths = 100;

    // `currentDesktop` as XDG_CURRENT_DESKTOP gives it ("ubuntu:GNOME"); the settings are only opened on GNOME.
    // `path` is the first path tried for ours.
    explicit GnomeCustomShortcut(const QByteArray &currentDesktop, QString path = defaultPath,
                                 QObject *parent = nullptr);
    ~GnomeCustomShortcut() override;

    bool isAvailable() const override { return m_list && m_entry; }
    QString desktopName() const override { return QStringLiteral("GNOME"); }
    std::optional<Binding> binding() const override;
    bool set(const QString &name, const QString &command, const KeyChord &chord) override;
    bool remove() override;

    // Where ours is, or would be written next.
    QString path() const { return m_path; }

    // Whether `command` is one Halvane writes: its quick start option after a program named halvane.
    static bool isQuickStartCommand(const QString &command);

    static bool isGnome(const QByteArray &currentDesktop);
    // The chord as GNOME writes a binding ("<Shift><Alt>f"); empty for a key it has no name for here.
    static QString acceleratorFor(const KeyChord &chord);
    // A binding read back: the chord when every part of it is one this program can record.
    static std::optional<KeyChord> chordFrom(const QString &accelerator);
    // A binding as the keyboard settings show it: "<Shift><Alt>f" → "Shift+Alt+F"; empty for an empty binding.
    static QString keysTextFor(const QString &accelerator);

private:
    static void onSettingsChanged(_GSettings *settings, const char *key, void *self);
    QStringList paths() const;
    // The listed path holding our entry, else an unlisted one of ours or one nobody uses, in the order tried;
    // empty when every path tried is someone else's.
    QString findPath(bool listedOnly) const;
    // Watches `path` for changes from now on.
    void usePath(const QString &path);

    QString m_basePath;
    QString m_path;
    _GSettingsSchema *m_entrySchema = nullptr;
    _GSettings *m_list = nullptr;
    _GSettings *m_entry = nullptr;
    bool m_writing = false;
};

} // namespace halvane

/*
 * Keeps Halvane's quick-start hotkey as a GNOME custom keybinding in GSettings: a list of entry
 * paths under the media-keys schema, and at each path an entry with a name, command and binding.
 * An entry counts as ours only when its command passes isQuickStartCommand. findPath looks first
 * among the listed numbered paths, then for an unlisted one that is empty or ours. set and remove
 * write the entry and the list with m_writing raised, then emit changed themselves; changes made
 * elsewhere re-pick the path and emit changed. Everything needs GIO and both schemas, which the
 * constructor checks once.
 */
#include "platform/linux/gnome_custom_shortcut.h"

#include "platform/linux/gio_library.h"
#include "platform/linux/xkb_key_name.h"
#include "platform/log.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace halvane {

namespace {

// Only reached once the constructor found GIO: every call below needs an open settings object.
const GioLibrary &gio() {
    return *GioLibrary::get();
}

struct GnomeModifier {
    Qt::KeyboardModifier qt;
    const char *written; // as the binding is written
    const char *shown;   // as the keyboard settings show it
};

// In the order GNOME writes and shows them.
constexpr GnomeModifier gnomeModifiers[] = {{Qt::ShiftModifier, "<Shift>", "Shift"},
                                            {Qt::ControlModifier, "<Control>", "Ctrl"},
                                            {Qt::AltModifier, "<Alt>", "Alt"},
                                            {Qt::MetaModifier, "<Super>", "Super"}};

// Accepts several spellings for each modifier, ignoring case; any other name, e.g. "Hyper", yields
// nothing, and chordFrom then rejects the whole accelerator.
std::optional<Qt::KeyboardModifier> gnomeModifierNamed(const QString &name) {
    const QString lower = name.toLower();
    if (lower == u"shift")
        return Qt::ShiftModifier;
    if (lower == u"control" || lower == u"ctrl" || lower == u"primary" || lower == u"ctl")
        return Qt::ControlModifier;
    if (lower == u"alt" || lower == u"mod1")
        return Qt::AltModifier;
    if (lower == u"super")
        return Qt::MetaModifier;
    return std::nullopt;
}

std::optional<int> gnomeKeyFrom(const QString &name) {
    // Only the 26 ASCII letters map, by their offset from Qt::Key_A: "F" gives Key_A + 5, which is
    // Key_F. Other single characters such as "é" fail the range test.
    if (name.size() == 1 && name.at(0).isLetter() && name.at(0).toLower() >= u'a' && name.at(0).toLower() <= u'z')
        return Qt::Key_A + (name.at(0).toLower().unicode() - u'a');
    // Apart from letters, only these five keys are recognised, matched against xkbKeyName's name
    // with case ignored.
    for (const int key : {Qt::Key_Space, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right})
        if (name.compare(xkbKeyName(key), Qt::CaseInsensitive) == 0)
            return key;
    return std::nullopt;
}

// "<Shift><Alt>f" → {"Shift", "Alt"} and "f".
std::pair<QStringList, QString> splitAccelerator(const QString &accelerator) {
    static const QRegularExpression modifier(QStringLiteral("^<([^<>]+)>"));
    QStringList modifiers;
    QString rest = accelerator.trimmed();
    // Groups are peeled off the front only; a text such as "f<Alt>" yields no modifiers and the
    // whole text as the key.
    for (QRegularExpressionMatch m = modifier.match(rest); m.hasMatch(); m = modifier.match(rest)) {
        modifiers << m.captured(1);
        rest = rest.mid(m.capturedLength());
    }
    return {modifiers, rest};
}

// Takes ownership of a string GIO returned and frees it with g_free after copying it.
QString fromUtf8AndFree(gchar *text) {
    const QString value = QString::fromUtf8(text);
    gio().free(text);
    return value;
}

bool setStrv(GSettings *settings, const QString &key, const QStringList &list) {
    QList<QByteArray> utf8;
    for (const QString &item : list)
        utf8 << item.toUtf8();
    // The pointers point into utf8's buffers, which live until the call returns; the trailing null
    // ends the array as GIO expects.
    std::vector<const gchar *> values;
    for (const QByteArray &item : std::as_const(utf8))
        values.push_back(item.constData());
    values.push_back(nullptr);
    return gio().settings_set_strv(settings, key.toUtf8().constData(), values.data());
}

GSettingsSchema *lookUp(GSettingsSchemaSource *source, const QString &id, const char *needsKey) {
    if (!source)
        return nullptr;
    // TRUE makes the lookup search parent sources too, so system-wide schemas are found.
    GSettingsSchema *schema = gio().settings_schema_source_lookup(source, id.toUtf8().constData(), TRUE);
    // A schema that lacks the expected key is treated as missing, so a different schema under that
    // id is not used.
    if (schema && !gio().settings_schema_has_key(schema, needsKey)) {
        gio().settings_schema_unref(schema);
        return nullptr;
    }
    return schema;
}

// "…/halvane/", then "…/halvane-2/" and on.
QString numberedPath(const QString &base, int n) {
    // chopped(1) drops the trailing slash before the number is added: ".../halvane/" with n = 3
    // gives ".../halvane-3/".
    return n == 1 ? base : base.chopped(1) + QStringLiteral("-%1/").arg(n);
}

struct StoredEntry {
    QString name;
    QString command;
    QString binding;
    bool set = false; // any key holds a value of its own
};

StoredEntry readShortcutEntry(GSettingsSchema *schema, const QString &path) {
    // A relocatable schema needs an explicit path; each call makes its own settings object and
    // frees it at the end.
    GSettings *settings = gio().settings_new_full(schema, nullptr, path.toUtf8().constData());
    StoredEntry entry;
    for (const char *key : {"name", "command", "binding"}) {
        // get_user_value is non-null only for a value written at this path, so schema defaults do
        // not count as set.
        if (GVariant *value = gio().settings_get_user_value(settings, key)) {
            entry.set = true;
            gio().variant_unref(value);
        }
    }
    // get_string falls back to the schema default when nothing is stored.
    entry.name = fromUtf8AndFree(gio().settings_get_string(settings, "name"));
    entry.command = fromUtf8AndFree(gio().settings_get_string(settings, "command"));
    entry.binding = fromUtf8AndFree(gio().settings_get_string(settings, "binding"));
    gio().object_unref(settings);
    return entry;
}

} // namespace

const QString GnomeCustomShortcut::listSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString GnomeCustomShortcut::entrySchema =
    QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
const QString GnomeCustomShortcut::listKey = QStringLiteral("custom-keybindings");
const QString GnomeCustomShortcut::defaultPath =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/halvane/");

GnomeCustomShortcut::GnomeCustomShortcut(const QByteArray &currentDesktop, QString path, QObject *parent)
    : DesktopKeyboardShortcut(parent), m_basePath(std::move(path)), m_path(m_basePath) {
    // Without GNOME or GIO no GIO call is ever made, the destructor's included, because m_list,
    // m_entry and m_entrySchema stay null.
    if (!isGnome(currentDesktop) || !GioLibrary::get())
        return;
    // A desktop without GNOME's settings daemon lacks the schemas; opening settings of a missing schema would abort.
    GSettingsSchemaSource *source = gio().settings_schema_source_get_default();
    GSettingsSchema *list = lookUp(source, listSchema, "custom-keybindings");
    GSettingsSchema *entry = lookUp(source, entrySchema, "binding");
    // A settings path: absolute, ending in a slash, no empty part.
    const bool pathValid = m_basePath.startsWith(u'/') && m_basePath.endsWith(u'/') && m_basePath.size() > 1 &&
                           !m_basePath.contains(QStringLiteral("//"));
    if (list && entry && pathValid) {
        m_list = gio().settings_new_full(list, nullptr, nullptr);
        // The entry schema gets its own reference because the lookup's reference is dropped below,
        // and usePath needs it for every entry it opens.
        m_entrySchema = gio().settings_schema_ref(entry);
        gio().signal_connect_data(m_list, "changed", G_CALLBACK(&GnomeCustomShortcut::onSettingsChanged), this, nullptr,
                                  GConnectFlags(0));
        const QString ours = findPath(true);
        // A listed entry of ours wins; otherwise the first free unlisted path is used, and when
        // there is none, usePath opens nothing.
        usePath(ours.isEmpty() ? findPath(false) : ours);
    } else {
        Log::line(
            QStringLiteral("⚠️ GNOME's keyboard shortcut settings are not installed: the hotkey cannot be added "
                           "to them"));
    }
    // Both lookup references are released whether or not settings were opened.
    if (list)
        gio().settings_schema_unref(list);
    if (entry)
        gio().settings_schema_unref(entry);
}

GnomeCustomShortcut::~GnomeCustomShortcut() {
    // Handlers are disconnected by their data pointer before the unref, so a settings object still
    // alive elsewhere cannot call back into this destroyed object.
    for (GSettings *settings : {m_list, m_entry}) {
        if (!settings)
            continue;
        gio().signal_handlers_disconnect_matched(settings, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        gio().object_unref(settings);
    }
    if (m_entrySchema)
        gio().settings_schema_unref(m_entrySchema);
}

// Accepts only "<program> --quick-start" whose program's file name is exactly "halvane".
// "/usr/bin/halvane --quick-start" and "'/opt/My Apps/halvane' --quick-start" match; "halvane
// --quick-start --x" does not.
bool GnomeCustomShortcut::isQuickStartCommand(const QString &command) {
    const QString option = QStringLiteral(" --quick-start");
    const QString trimmed = command.trimmed();
    if (!trimmed.endsWith(option))
        return false;
    QString program = trimmed.chopped(option.size()).trimmed();
    // As quickStartCommand quotes a path with blanks or quotes in it.
    if (program.size() >= 2 && program.startsWith(u'\'') && program.endsWith(u'\''))
        program = program.mid(1, program.size() - 2).replace(QStringLiteral("'\\''"), QStringLiteral("'"));
    return QFileInfo(program).fileName() == QLatin1String("halvane");
}

// Reads the list once, then reads candidate entries one by one: up to maxPaths reads in each pass.
QString GnomeCustomShortcut::findPath(bool listedOnly) const {
    const QStringList listed = paths();
    for (int n = 1; n <= maxPaths; ++n) {
        const QString path = numberedPath(m_basePath, n);
        // A listed path counts only when its entry holds our command; listed paths with anyone
        // else's command are passed over.
        if (listed.contains(path) && isQuickStartCommand(readShortcutEntry(m_entrySchema, path).command))
            return path;
    }
    if (listedOnly)
        return {};
    // Not listed: free when nothing is stored there, or when what is stored is ours (left behind).
    for (int n = 1; n <= maxPaths; ++n) {
        const QString path = numberedPath(m_basePath, n);
        if (listed.contains(path))
            continue;
        const StoredEntry entry = readShortcutEntry(m_entrySchema, path);
        if (!entry.set || isQuickStartCommand(entry.command))
            return path;
    }
    return {};
}

// An empty path keeps whatever is open, and choosing the open path again does nothing, so its
// handler is never connected twice.
void GnomeCustomShortcut::usePath(const QString &path) {
    if (path.isEmpty() || (m_entry && path == m_path))
        return;
    if (m_entry) {
        gio().signal_handlers_disconnect_matched(m_entry, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        gio().object_unref(m_entry);
    }
    m_path = path;
    m_entry = gio().settings_new_full(m_entrySchema, nullptr, m_path.toUtf8().constData());
    // Changes to the watched entry reach onSettingsChanged, which emits changed.
    gio().signal_connect_data(m_entry, "changed", G_CALLBACK(&GnomeCustomShortcut::onSettingsChanged), this, nullptr,
                              GConnectFlags(0));
}

// The text is a colon-separated list, and any part beginning with GNOME counts, e.g.
// "ubuntu:GNOME".
bool GnomeCustomShortcut::isGnome(const QByteArray &currentDesktop) {
    for (const QByteArray &name : currentDesktop.split(':'))
        if (name.trimmed().toUpper().startsWith("GNOME"))
            return true;
    return false;
}

QString GnomeCustomShortcut::acceleratorFor(const KeyChord &chord) {
    // A key that xkbKeyName cannot name gives no accelerator, and set reports that.
    const QString key = xkbKeyName(chord.key);
    if (key.isEmpty())
        return {};
    QString accelerator;
    // Modifiers are written in gnomeModifiers order, whatever order the chord has: Ctrl+Shift plus
    // a key gives "<Shift><Control>" followed by the key's name.
    for (const GnomeModifier &m : gnomeModifiers)
        if (chord.modifiers & m.qt)
            accelerator += QLatin1String(m.written);
    return accelerator + key;
}

std::optional<KeyChord> GnomeCustomShortcut::chordFrom(const QString &accelerator) {
    // An unknown key or any unknown modifier rejects the whole accelerator, so a binding this code
    // cannot represent reads as no chord.
    const auto [modifiers, keyName] = splitAccelerator(accelerator);
    const std::optional<int> key = gnomeKeyFrom(keyName);
    if (!key)
        return std::nullopt;
    KeyChord chord{*key, {}};
    for (const QString &name : modifiers) {
        const std::optional<Qt::KeyboardModifier> modifier = gnomeModifierNamed(name);
        if (!modifier)
            return std::nullopt;
        chord.modifiers |= *modifier;
    }
    return chord;
}

// Builds display text even for an accelerator chordFrom rejects: "<Primary><Shift>space" reads
// "Shift+Ctrl+Space", and unknown modifiers or keys keep their own spelling after the known ones.
QString GnomeCustomShortcut::keysTextFor(const QString &accelerator) {
    const auto [modifiers, keyName] = splitAccelerator(accelerator);
    if (keyName.isEmpty() && modifiers.isEmpty())
        return {};
    QStringList parts;
    Qt::KeyboardModifiers known;
    for (const QString &name : modifiers)
        if (const std::optional<Qt::KeyboardModifier> m = gnomeModifierNamed(name))
            known |= *m;
    // Each known modifier is shown once, in GNOME's order, so "<Ctrl><Control>" shows "Ctrl" only
    // once.
    for (const GnomeModifier &m : gnomeModifiers)
        if (known & m.qt)
            parts << QLatin1String(m.shown);
    for (const QString &name : modifiers)
        if (!gnomeModifierNamed(name))
            parts << name;
    // Space shows as "Space", a single letter in upper case, and the other recognised keys as
    // written.
    if (const std::optional<int> key = gnomeKeyFrom(keyName))
        parts << (*key == Qt::Key_Space ? QStringLiteral("Space") : keyName.size() == 1 ? keyName.toUpper() : keyName);
    else if (!keyName.isEmpty())
        parts << keyName;
    return parts.join(u'+');
}

QStringList GnomeCustomShortcut::paths() const {
    QStringList list;
    // GIO returns a null-terminated array that is freed with g_strfreev after copying; a null
    // array gives an empty list.
    gchar **values = gio().settings_get_strv(m_list, listKey.toUtf8().constData());
    for (gchar **value = values; value && *value; ++value)
        list << QString::fromUtf8(*value);
    gio().strfreev(values);
    return list;
}

// Only an entry at a listed path with our command is reported; an unlisted leftover is not a
// binding.
std::optional<DesktopKeyboardShortcut::Binding> GnomeCustomShortcut::binding() const {
    if (!isAvailable())
        return std::nullopt;
    const QString path = findPath(true);
    if (path.isEmpty())
        return std::nullopt;
    const StoredEntry entry = readShortcutEntry(m_entrySchema, path);
    // The chord is empty when the stored accelerator cannot be read, while the keys text still
    // shows it.
    return Binding{entry.name, entry.command, chordFrom(entry.binding), keysTextFor(entry.binding)};
}

bool GnomeCustomShortcut::set(const QString &name, const QString &command, const KeyChord &chord) {
    if (!isAvailable())
        return false;
    const QString accelerator = acceleratorFor(chord);
    if (accelerator.isEmpty()) {
        Log::line(QStringLiteral("⚠️ GNOME has no name for this shortcut's key"));
        return false;
    }
    if (!isQuickStartCommand(command)) {
        // It would not be known as ours again, and so could neither be changed nor removed.
        Log::line(QStringLiteral("⚠️ Only Halvane's quick start goes into GNOME's keyboard shortcuts"));
        return false;
    }
    // Reuses our listed entry before taking a free path, so setting twice rewrites one entry
    // rather than adding a second.
    QString path = findPath(true);
    if (path.isEmpty())
        path = findPath(false);
    if (path.isEmpty()) {
        Log::line(QStringLiteral("⚠️ GNOME's keyboard shortcuts have no free place for Halvane's"));
        return false;
    }
    // While it is raised, onSettingsChanged returns at once; set emits changed itself at the end.
    m_writing = true;
    usePath(path);
    // The entry first, so the settings daemon never sees our path in the list without its command.
    bool written = gio().settings_set_string(m_entry, "name", name.toUtf8().constData()) &&
                   gio().settings_set_string(m_entry, "command", command.toUtf8().constData()) &&
                   gio().settings_set_string(m_entry, "binding", accelerator.toUtf8().constData());
    // The list is read fresh so entries others added meanwhile are kept; our path is appended only
    // when it is missing.
    QStringList list = paths();
    if (written && !list.contains(m_path))
        written = setStrv(m_list, listKey, list << m_path);
    // g_settings_sync waits until pending writes reach the backend, so they are stored before
    // changed is emitted.
    gio().settings_sync();
    m_writing = false;
    if (!written)
        Log::line(QStringLiteral("⚠️ GNOME's keyboard shortcut settings could not be written"));
    // Emitted even after a failure, so listeners reread whatever is actually stored.
    Q_EMIT changed();
    return written;
}

bool GnomeCustomShortcut::remove() {
    if (!isAvailable())
        return false;
    // Ours is the listed entry with our command, else one left unlisted at the path we use; nothing else is touched.
    QString path = findPath(true);
    const bool listed = !path.isEmpty();
    // An unlisted entry is removed only at m_path, the path opened last, and only when its command
    // is ours.
    if (!listed && isQuickStartCommand(readShortcutEntry(m_entrySchema, m_path).command))
        path = m_path;
    // Nothing of ours was found, which counts as removed.
    if (path.isEmpty())
        return true;
    m_writing = true;
    usePath(path);
    bool written = true;
    // Only our path leaves the list; every other entry stays.
    if (listed) {
        QStringList others = paths();
        others.removeAll(path);
        written = setStrv(m_list, listKey, others);
    }
    // Nothing of ours stays behind under our path.
    for (const char *key : {"name", "command", "binding"})
        gio().settings_reset(m_entry, key);
    gio().settings_sync();
    m_writing = false;
    if (!written)
        Log::line(QStringLiteral("⚠️ GNOME's keyboard shortcut settings could not be written"));
    Q_EMIT changed();
    return written;
}

// GIO calls this for either watched settings object; the key name is not used.
void GnomeCustomShortcut::onSettingsChanged(_GSettings *settings, const char *, void *self) {
    auto *shortcut = static_cast<GnomeCustomShortcut *>(self);
    if (shortcut->m_writing)
        return;
    // The list changed elsewhere: ours may be at another path now, or the one we watched taken by the user.
    if (settings == shortcut->m_list) {
        // A change to the list re-picks the path the same way the constructor does; a change to
        // the entry only emits changed.
        const QString ours = shortcut->findPath(true);
        shortcut->usePath(ours.isEmpty() ? shortcut->findPath(false) : ours);
    }
    Q_EMIT shortcut->changed();
}

} // namespace halvane

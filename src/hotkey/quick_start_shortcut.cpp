/*
 * Keeps a cached copy of the desktop's binding for the quick start shortcut. The copy is re-read
 * after each desktop change, enable change, recorded shortcut and add(). Every reaction ends by
 * emitting changed, so screens re-query reach() and keysText(). A binding is written only in three
 * cases: by add() on the user's request, by shortcutRecorded() when ours already exists, and
 * removed by hotKeyEnabledChanged() when the hotkey is switched off.
 */
#include "hotkey/quick_start_shortcut.h"

#include "hotkey/global_hot_key_manager.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace halvane {

const QString QuickStartShortcut::shortcutName = QStringLiteral("Halvane Quick Start");

QuickStartShortcut::QuickStartShortcut(GlobalHotKeyManager &hotKeys, DesktopKeyboardShortcut &desktop, QString command,
                                       QObject *parent)
    : QObject(parent), m_hotKeys(hotKeys), m_desktop(desktop), m_command(std::move(command)) {
    // The binding is read before any signal is connected, so reach() and keysText() are correct
    // from the start.
    m_binding = m_desktop.binding();
    connect(&m_desktop, &DesktopKeyboardShortcut::changed, this, &QuickStartShortcut::refresh);
    connect(&m_hotKeys, &GlobalHotKeyManager::isEnabledChanged, this, &QuickStartShortcut::hotKeyEnabledChanged);
    connect(&m_hotKeys, &GlobalHotKeyManager::displayStringChanged, this, &QuickStartShortcut::shortcutRecorded);
    connect(&m_hotKeys.keyMonitor(), &GlobalHotkey::routeChanged, this, &QuickStartShortcut::routeChanged);
    // Handles a route that settled before the connection was made; it logs the offer if it applies
    // and announces the state.
    routeChanged();
}

// The checks go from the hotkey's state to the route to the monitors. For example, on the grab
// route with no event monitor but a local one, the result is halvaneWindowsOnly; with neither
// monitor, it is off.
QuickStartShortcut::Reach QuickStartShortcut::reach() const {
    if (!m_hotKeys.isEnabled())
        return Reach::off;
    switch (m_hotKeys.keyMonitor().route()) {
    case GlobalHotkey::Route::grab:
        if (m_hotKeys.eventMonitor())
            return Reach::anywhere;
        return m_hotKeys.localMonitor() ? Reach::halvaneWindowsOnly : Reach::off;
    case GlobalHotkey::Route::desktopPending:
        return Reach::waitingForDesktop;
    case GlobalHotkey::Route::desktopBound:
        return Reach::anywhere;
    case GlobalHotkey::Route::desktopDeclined:
        return Reach::halvaneWindowsOnly;
    case GlobalHotkey::Route::desktopUnavailable:
        // Ours without keys (cleared in the desktop's settings) binds nothing.
        return m_binding && !m_binding->keysText.isEmpty() ? Reach::anywhere : Reach::halvaneWindowsOnly;
    }
    return Reach::off;
}

bool QuickStartShortcut::isOffered() const {
    return m_hotKeys.isEnabled() && m_hotKeys.keyMonitor().route() == GlobalHotkey::Route::desktopUnavailable &&
           m_desktop.isAvailable();
}

bool QuickStartShortcut::add() {
    if (!isOffered())
        return false;
    // Writes the manager's current chord. m_addFailed is cleared again on a later success.
    const bool added = m_desktop.set(shortcutName, m_command, m_hotKeys.chord());
    m_addFailed = !added;
    if (added)
        Log::line(QStringLiteral("✅ Hotkey added to %1's keyboard shortcuts: %2 runs %3")
                      .arg(desktopName(), m_hotKeys.shortcutText(), m_command));
    else
        Log::line(QStringLiteral("❌ The hotkey could not be added to %1's keyboard shortcuts").arg(desktopName()));
    // Re-reads the desktop, so isAdded() reflects what was actually stored.
    refresh();
    return added;
}

// Order of precedence: first the portal's trigger when the desktop bound it and gave one; then our
// binding's own keys when its chord differs from the manager's (changed in the desktop's
// settings); otherwise the recorded shortcut.
QString QuickStartShortcut::keysText() const {
    const GlobalHotkey &keys = m_hotKeys.keyMonitor();
    if (keys.route() == GlobalHotkey::Route::desktopBound && !keys.desktopTrigger().isEmpty())
        return keys.desktopTrigger();
    if (m_binding && m_binding->chord != m_hotKeys.chord())
        return m_binding->keysText;
    return m_hotKeys.shortcutText();
}

void QuickStartShortcut::refresh() {
    m_binding = m_desktop.binding();
    Q_EMIT changed();
}

void QuickStartShortcut::hotKeyEnabledChanged() {
    // Removes only when a binding exists. A failed remove is not logged, but the binding is still
    // re-read.
    if (!m_hotKeys.isEnabled() && m_binding) {
        if (m_desktop.remove())
            Log::line(QStringLiteral("🔓 Hotkey removed from %1's keyboard shortcuts").arg(desktopName()));
    }
    refresh();
}

// Runs on every displayStringChanged. It rewrites ours only when it exists and its chord no longer
// matches, so an unchanged chord writes nothing.
void QuickStartShortcut::shortcutRecorded() {
    // Ours follows the shortcut as the user records it here; nothing is added that was not added before.
    if (m_binding && m_hotKeys.isEnabled() && m_binding->chord != m_hotKeys.chord()) {
        if (m_desktop.set(shortcutName, m_command, m_hotKeys.chord()))
            Log::line(QStringLiteral("💾 %1's keyboard shortcut now: %2").arg(desktopName(), m_hotKeys.shortcutText()));
    }
    refresh();
}

// The offer is logged at most once per object. changed is emitted on every route change
// regardless.
void QuickStartShortcut::routeChanged() {
    if (!m_offerLogged && m_hotKeys.keyMonitor().route() == GlobalHotkey::Route::desktopUnavailable &&
        m_desktop.isAvailable()) {
        m_offerLogged = true;
        if (m_binding && !m_binding->keysText.isEmpty())
            Log::line(QStringLiteral("✅ Hotkey bound in %1's keyboard shortcuts: %2")
                          .arg(desktopName(), m_binding->keysText));
        else
            Log::line(QStringLiteral("⌨️ %1 lets no app bind a global shortcut: the hotkey works in Halvane's "
                                     "windows until it is added to %1's keyboard shortcuts (Settings › Hotkeys)")
                          .arg(desktopName()));
    }
    Q_EMIT changed();
}

// Canonical paths are compared, so a PATH entry that links to this program still counts. For
// example, "/opt/My App/halvane" becomes "'/opt/My App/halvane' --quick-start". Each embedded
// quote becomes '\'' to close, escape and reopen the quoting.
QString QuickStartShortcut::quickStartCommand(const QString &programPath, const QString &foundOnPath) {
    const QString option = QStringLiteral(" --quick-start");
    if (!foundOnPath.isEmpty() &&
        QFileInfo(foundOnPath).canonicalFilePath() == QFileInfo(programPath).canonicalFilePath())
        return QStringLiteral("halvane") + option;
    QString path = programPath;
    // Desktops run the command through a shell-like splitter: quote a path with blanks or quotes in it.
    if (path.contains(u' ') || path.contains(u'\'') || path.contains(u'"'))
        path = u'\'' + path.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return path + option;
}

// findExecutable returns an empty string when nothing is found, which leads to the full-path form.
QString QuickStartShortcut::commandForThisProgram() {
    return quickStartCommand(QCoreApplication::applicationFilePath(),
                             QStandardPaths::findExecutable(QStringLiteral("halvane")));
}

} // namespace halvane

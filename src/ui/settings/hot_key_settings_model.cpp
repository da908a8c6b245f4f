/*
 * Reads and writes the Hotkeys tab's state through GlobalHotKeyManager, PermissionsManager and a
 * QuickStartShortcut, and turns the shortcut's reach and the key monitor's route into the tab's
 * texts. When no shortcut is passed in, the model builds and owns one over a
 * NoDesktopKeyboardShortcut. Every change signal from these sources feeds the single changed
 * signal, so the view re-reads everything after any change. The text methods only read: each one
 * switches on Reach or Route and falls back to a default sentence.
 */
#include "ui/settings/hot_key_settings_model.h"

#include "blocking/permissions_manager.h"
#include "hotkey/global_hot_key_manager.h"

namespace halvane {

using Reach = QuickStartShortcut::Reach;

HotKeySettingsModel::HotKeySettingsModel(GlobalHotKeyManager &hotKeys, PermissionsManager &permissions,
                                         QuickStartShortcut *shortcut, QObject *parent)
    : QObject(parent), m_hotKeys(hotKeys), m_permissions(permissions), m_shortcut(shortcut) {
    // m_noDesktopShortcut is declared before m_ownShortcut, so the owned shortcut is destroyed
    // first, before the object it was built over.
    if (!m_shortcut) {
        m_noDesktopShortcut = std::make_unique<NoDesktopKeyboardShortcut>();
        m_ownShortcut = std::make_unique<QuickStartShortcut>(m_hotKeys, *m_noDesktopShortcut,
                                                             QuickStartShortcut::commandForThisProgram());
        m_shortcut = m_ownShortcut.get();
    }
    // All four manager signals collapse into changed; the view cannot tell which one fired.
    for (auto signal : {&GlobalHotKeyManager::isEnabledChanged, &GlobalHotKeyManager::useAIByDefaultChanged,
                        &GlobalHotKeyManager::autoDiveAfterAIChanged, &GlobalHotKeyManager::displayStringChanged})
        connect(&m_hotKeys, signal, this, &HotKeySettingsModel::changed);
    connect(&m_permissions, &PermissionsManager::hasAccessibilityPermissionChanged, this,
            &HotKeySettingsModel::changed);
    // Route changes cover the desktop confirming, declining or becoming unavailable, which changes
    // the notes and the fallback command.
    connect(&m_hotKeys.keyMonitor(), &GlobalHotkey::routeChanged, this, &HotKeySettingsModel::changed);
    connect(m_shortcut, &QuickStartShortcut::changed, this, &HotKeySettingsModel::changed);
}

// Defined here, where the owned types are complete, so the unique_ptr members can be destroyed.
HotKeySettingsModel::~HotKeySettingsModel() = default;

bool HotKeySettingsModel::showsControls() const {
    return m_permissions.hasAccessibilityPermission();
}

void HotKeySettingsModel::requestAccessibility() {
    m_permissions.requestAccessibilityPermission();
}

bool HotKeySettingsModel::isEnabled() const {
    return m_hotKeys.isEnabled();
}

void HotKeySettingsModel::setIsEnabled(bool on) {
    m_hotKeys.setIsEnabled(on);
}

bool HotKeySettingsModel::useAIByDefault() const {
    return m_hotKeys.useAIByDefault();
}

void HotKeySettingsModel::setUseAIByDefault(bool on) {
    m_hotKeys.setUseAIByDefault(on);
}

bool HotKeySettingsModel::autoDiveAfterAI() const {
    return m_hotKeys.autoDiveAfterAI();
}

void HotKeySettingsModel::setAutoDiveAfterAI(bool on) {
    m_hotKeys.setAutoDiveAfterAI(on);
}

bool HotKeySettingsModel::useAIToggleEnabled() const {
    // Disabled while the hotkey is off; the stored value is kept.
    return m_hotKeys.isEnabled();
}

bool HotKeySettingsModel::autoDiveToggleEnabled() const {
    // Needs both switches on: enabled true with AI off gives a disabled switch that keeps its
    // stored value.
    return m_hotKeys.isEnabled() && m_hotKeys.useAIByDefault();
}

QString HotKeySettingsModel::testText() const {
    return QStringLiteral("Press ") + m_shortcut->keysText();
}

QString HotKeySettingsModel::testReachText() const {
    switch (m_shortcut->reach()) {
    case Reach::anywhere:
        return QStringLiteral("from anywhere to open Halvane");
    case Reach::waitingForDesktop:
        return QStringLiteral("to open Halvane, once your desktop confirms it");
    case Reach::halvaneWindowsOnly:
        return QStringLiteral("in a Halvane window to open Halvane");
    case Reach::off:
        break;
    }
    // Reached for Reach::off, after the switch breaks.
    return QStringLiteral("to open Halvane, once the hotkey is on");
}

QString HotKeySettingsModel::footerText() const {
    switch (m_shortcut->reach()) {
    case Reach::anywhere:
        return QStringLiteral("Press the hotkey from anywhere to quickly start a focus session.");
    case Reach::waitingForDesktop:
        return QStringLiteral("Once your desktop confirms it, press the hotkey to quickly start a focus session.");
    case Reach::halvaneWindowsOnly:
        return QStringLiteral("Press the hotkey in a Halvane window to quickly start a focus session.");
    case Reach::off:
        break;
    }
    return QStringLiteral("Turn the hotkey on to quickly start a focus session from the keyboard.");
}

QString HotKeySettingsModel::enableToolTip() const {
    const GlobalHotkey::Route route = m_hotKeys.keyMonitor().route();
    // True when the reach is global now, or when the hotkey is off on a route that would bind
    // globally. For example, off on the grab route still says "from anywhere", but off on
    // desktopUnavailable does not.
    const bool global =
        m_shortcut->reach() == Reach::anywhere ||
        (!m_hotKeys.isEnabled() && (route == GlobalHotkey::Route::grab || route == GlobalHotkey::Route::desktopBound));
    return global ? QStringLiteral("Allows you to quickly open Halvane from anywhere using a keyboard shortcut")
                  : QStringLiteral("Allows you to quickly open Halvane using a keyboard shortcut");
}

QString HotKeySettingsModel::enableCaption() const {
    // Every reach other than halvaneWindowsOnly gives an empty caption.
    if (m_shortcut->reach() != Reach::halvaneWindowsOnly)
        return {};
    return QStringLiteral("On in Halvane's windows only: no global shortcut is bound.");
}

QString HotKeySettingsModel::desktopNote() const {
    const GlobalHotkey &keys = m_hotKeys.keyMonitor();
    // The route is checked first; only desktopUnavailable breaks out to the shortcut-based
    // sentences below.
    switch (keys.route()) {
    case GlobalHotkey::Route::grab:
        // On the grab route only a windows-only reach gets a note; a working grab needs none.
        if (m_shortcut->reach() == Reach::halvaneWindowsOnly)
            return QStringLiteral("Another program holds this shortcut system-wide; record a different one.");
        return {};
    case GlobalHotkey::Route::desktopPending:
        // A pending confirmation is mentioned only while the hotkey is on.
        return m_hotKeys.isEnabled() ? QStringLiteral("Waiting for your desktop to confirm the shortcut.") : QString();
    case GlobalHotkey::Route::desktopBound:
        // An empty trigger means the desktop reported no keys for the shortcut.
        if (keys.desktopTrigger().isEmpty())
            return QStringLiteral(
                "Your desktop holds the shortcut; choose its keys in the desktop's keyboard settings.");
        return QStringLiteral("Your desktop's shortcut: ") + keys.desktopTrigger();
    case GlobalHotkey::Route::desktopDeclined:
        return QStringLiteral("Your desktop did not take the shortcut; record it again to be asked once more, or bind "
                              "this command in your desktop's keyboard settings:");
    case GlobalHotkey::Route::desktopUnavailable:
        break;
    }
    // The checks run in order: an existing binding, then an off hotkey on a desktop that keeps
    // shortcuts, then an offered add (failed or not), then the generic sentence.
    const QString desktop = m_shortcut->desktopName();
    if (const std::optional<QuickStartShortcut::Binding> binding = m_shortcut->binding()) {
        // Bound with no keys gets its own sentence; a binding with keys names them.
        if (binding->keysText.isEmpty())
            return QStringLiteral("In %1's keyboard shortcuts without keys: record a shortcut here to set them.")
                .arg(desktop);
        return QStringLiteral("Added to %1's keyboard shortcuts: %2 opens the quick start panel from anywhere.")
            .arg(desktop, binding->keysText);
    }
    // Only when no binding exists yet; with the hotkey on, the later checks apply.
    if (!m_hotKeys.isEnabled() && m_shortcut->desktopKeepsShortcuts())
        return QStringLiteral("Turn the hotkey on to add it to %1's keyboard shortcuts.").arg(desktop);
    if (m_shortcut->isOffered()) {
        if (m_shortcut->addFailed())
            return QStringLiteral("%1's keyboard settings could not be changed; to open the quick start panel from "
                                  "anywhere, bind this command there:")
                .arg(desktop);
        return QStringLiteral("%1 lets no app set a global shortcut, but it can run Halvane's quick start from a "
                              "keyboard shortcut of its own.")
            .arg(desktop);
    }
    return QStringLiteral("This desktop does not let apps set a global shortcut; to open the quick start panel "
                          "from anywhere, bind this command in your desktop's keyboard settings:");
}

bool HotKeySettingsModel::canAddShortcut() const {
    // Offered and not already added. addShortcut checks this again, so a click on a button left
    // showing does nothing.
    return m_shortcut->isOffered() && !m_shortcut->isAdded();
}

QString HotKeySettingsModel::addShortcutTitle() const {
    return m_shortcut->addButtonTitle();
}

void HotKeySettingsModel::addShortcut() {
    if (canAddShortcut())
        m_shortcut->add();
}

QString HotKeySettingsModel::fallbackCommand() const {
    const GlobalHotkey::Route route = m_hotKeys.keyMonitor().route();
    // Shown on a declined route, or on an unavailable route when nothing is added and either the
    // desktop keeps no shortcuts or adding failed. For example, unavailable, not added, desktop
    // keeps shortcuts and no failure gives an empty string.
    const bool show = route == GlobalHotkey::Route::desktopDeclined ||
                      (route == GlobalHotkey::Route::desktopUnavailable && !m_shortcut->isAdded() &&
                       (!m_shortcut->desktopKeepsShortcuts() || m_shortcut->addFailed()));
    return show ? m_shortcut->command() : QString();
}

QString HotKeySettingsModel::quickStartCommand(const QString &programPath, const QString &foundOnPath) {
    // Forwards to QuickStartShortcut so both use the same rule.
    return QuickStartShortcut::quickStartCommand(programPath, foundOnPath);
}

} // namespace halvane

#pragma once

#include <QList>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <memory>

class QStackedWidget;

namespace halvane {

class AboutView;
class AccountSettingsModel;
class AccountSettingsView;
class AlwaysAllowAppPickerModel;
class AlwaysAllowedAppsStorage;
class AudioSettingsModel;
class AudioSettingsView;
class AuthManager;
class BlockingSettingsModel;
class BlockingSettingsView;
class DiveManager;
class GeneralSettingsModel;
class GeneralSettingsView;
class GlobalHotKeyManager;
class HotKeySettingsModel;
class HotKeySettingsView;
class FocusSessionOutbox;
class LaunchAtLogin;
class BrowserExtensionStatus;
class PermissionsManager;
class PlainButton;
class QuickStartShortcut;
class TrayPresence;
class TaskHistoryManager;
class UserDefaults;
class Workspace;

// What the settings window works on: the application's engine, stores and services.
struct SettingsContext {
    UserDefaults &defaults;
    DiveManager &engine;
    PermissionsManager &permissions;
    GlobalHotKeyManager &hotKeys;
    TaskHistoryManager &history;
    AuthManager &auth;
    Workspace &workspace;
    // Where installed applications' desktop entries are found, in order.
    QStringList applicationDirs;
    // The login entry; absent where the platform has none.
    LaunchAtLogin *launchAtLogin = nullptr;
    // Where browsers are reached through our extension: its state per browser family for the Blocking tab.
    BrowserExtensionStatus *browserExtension = nullptr;
    // Whether the desktop shows a tray, for what the General tab promises; absent: it does.
    TrayPresence *tray = nullptr;
    // What the hotkey truly reaches and the desktop's own shortcut for it; absent: the hotkey service alone.
    QuickStartShortcut *quickStartShortcut = nullptr;
    // The apps chosen in the first-run setup, which the Blocking tab shows and edits too.
    AlwaysAllowedAppsStorage *alwaysAllowed = nullptr;
    // Where dives wait to reach the account, for what a sign-out would drop; absent: the dive engine's.
    FocusSessionOutbox *uploads = nullptr;
};

// The settings window's content: six tabs (General, Hotkeys, Audio, Blocking, Account, About) under a bar of
// symbols with titles, the first selected, each page of a fixed 500 × 400. Every setting is written the moment it
// changes; there is no Apply or Cancel.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        QString title;
        QString symbol;
    };
    static const QList<Tab> &tabs();
    static constexpr QSize contentSize{500, 400};

    explicit SettingsView(const SettingsContext &context, QWidget *parent = nullptr);
    ~SettingsView() override;

    int currentIndex() const;
    void setCurrentIndex(int index);
    QWidget *page(int index) const;
    PlainButton *tabButton(int index) const { return m_buttons.value(index); }
    QWidget *pageArea() const;

    GeneralSettingsView *general() const { return m_general; }
    HotKeySettingsView *hotKeys() const { return m_hotKeys; }
    AudioSettingsView *audio() const { return m_audio; }
    BlockingSettingsView *blocking() const { return m_blocking; }
    AccountSettingsView *account() const { return m_account; }
    AboutView *about() const { return m_about; }
    AlwaysAllowAppPickerModel &pickerModel() const { return *m_pickerModel; }

Q_SIGNALS:
    void currentIndexChanged(int index);

private:
    QWidget *buildTabBar();
    // The pages as large as the text size asks, within the screen's free area.
    void fitPages();
    void refreshTabBar();

    std::unique_ptr<GeneralSettingsModel> m_generalModel;
    std::unique_ptr<HotKeySettingsModel> m_hotKeyModel;
    std::unique_ptr<AudioSettingsModel> m_audioModel;
    std::unique_ptr<AlwaysAllowAppPickerModel> m_pickerModel;
    std::unique_ptr<BlockingSettingsModel> m_blockingModel;
    std::unique_ptr<AccountSettingsModel> m_accountModel;
    QStackedWidget *m_pages = nullptr;
    QList<PlainButton *> m_buttons;
    GeneralSettingsView *m_general = nullptr;
    HotKeySettingsView *m_hotKeys = nullptr;
    AudioSettingsView *m_audio = nullptr;
    BlockingSettingsView *m_blocking = nullptr;
    AccountSettingsView *m_account = nullptr;
    AboutView *m_about = nullptr;
};

} // namespace halvane

#pragma once

#include "blocking/browser_extension_status.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvane {

class AlwaysAllowedAppsStorage;
class TaskHistoryManager;
class UserDefaults;

// The Blocking tab without pixels: the always-allowed applications (those added here, a comma list kept in the
// settings, and those chosen in the first-run setup, kept by the always-allowed store), the default blocked websites,
// the Office switch, the domain field and the task history count. Changes are written at once.
class BlockingSettingsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString newDomain READ newDomain WRITE setNewDomain NOTIFY newDomainChanged)
public:
    // The installed application's name for a bundle identifier, when one is installed.
    using AppNameLookup = std::function<std::optional<QString>(const QString &appId)>;

    static const QString domainRefusal;

    BlockingSettingsModel(UserDefaults &defaults, TaskHistoryManager &history, AppNameLookup appNames,
                          QObject *parent = nullptr);

    QStringList alwaysAllowedApps() const;
    // The setup's list, shown and edited here too.
    void setSetupStore(AlwaysAllowedAppsStorage *store);
    // The chips: the apps added here (as stored), or those chosen in the setup that are not added here too; only
    // apps of this system (an id that names none is not listed).
    struct AllowedApp {
        QString appId;
        QString name;
        bool fromSetup = false;
        bool operator==(const AllowedApp &) const = default;
    };
    QList<AllowedApp> allowedAppEntries(bool fromSetup) const;
    QStringList defaultBlockedDomains() const;
    bool alwaysAllowMicrosoftOffice() const;
    void setAlwaysAllowMicrosoftOffice(bool on);

    const QString &newDomain() const { return m_newDomain; }
    void setNewDomain(const QString &text);
    // "Add" is enabled for any text, blanks included.
    bool canAddDomain() const { return !m_newDomain.isEmpty(); }
    // Why the typed domain was not added (a comma or control characters); empty otherwise.
    const QString &refusal() const { return m_refusal; }
    // Trims the typed text, takes its bare lower-case host and appends it unless it is empty or listed; the field
    // then empties. A domain the list cannot hold stays in the field with a message.
    void addDomain();
    void removeDomain(const QString &domain);
    // From both lists, so the app is no longer always allowed.
    void removeAllowedApp(const QString &appId);

    // The Browser Control rows: one per browser family, naming its Linux browsers and where our extension stands,
    // with plain steps for the first browser found of a family that is not connected. Empty without the extension.
    struct BrowserControlRow {
        QString title;
        QString caption;
        BrowserExtensionStatus::State state = BrowserExtensionStatus::State::notInstalled;
        QStringList steps;
        bool operator==(const BrowserControlRow &) const = default;
    };
    void setBrowserExtension(BrowserExtensionStatus *status);
    bool usesBrowserExtension() const { return m_browserExtension != nullptr; }
    QList<BrowserControlRow> browserControlRows() const;
    // The extension's folder, which the Chromium family's "Load unpacked" asks for.
    QString extensionFolder() const;

    qsizetype historyCount() const;
    QString historyCountText() const;
    bool canClearHistory() const { return historyCount() > 0; }
    void clearHistory();

    QString appDisplayName(const QString &appId) const;
    bool isAppOfThisSystem(const QString &appId) const;
    // The part after the last "." (empty pieces dropped), or the identifier itself.
    static QString fallbackDisplayName(const QString &appId);

Q_SIGNALS:
    void alwaysAllowedAppsChanged();
    void defaultBlockedDomainsChanged();
    void alwaysAllowMicrosoftOfficeChanged();
    void newDomainChanged();
    void refusalChanged();
    void historyChanged();
    void browserControlChanged();

private:
    void setRefusal(const QString &text);

    UserDefaults &m_defaults;
    TaskHistoryManager &m_history;
    AppNameLookup m_appNames;
    AlwaysAllowedAppsStorage *m_setupStore = nullptr;
    BrowserExtensionStatus *m_browserExtension = nullptr;
    QString m_newDomain;
    QString m_refusal;
};

} // namespace halvane

#pragma once

#include "blocking/browser_extension_status.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvane {

class TaskHistoryManager;
class UserDefaults;

// The Blocking tab without pixels: the always-allowed applications and the default blocked websites (comma lists
// kept in the settings, written at once), the Office switch, the domain field and the task history count.
class BlockingSettingsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString newDomain READ newDomain WRITE setNewDomain NOTIFY newDomainChanged)
public:
    // The installed application's name for a bundle identifier, when one is installed.
    using AppNameLookup = std::function<std::optional<QString>(const QString &bundleID)>;

    static const QString domainRefusal;

    BlockingSettingsModel(UserDefaults &defaults, TaskHistoryManager &history, AppNameLookup appNames,
                          QObject *parent = nullptr);

    QStringList alwaysAllowedApps() const;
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
    void removeAllowedApp(const QString &bundleID);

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

    QString appDisplayName(const QString &bundleID) const;
    // The part after the last "." (empty pieces dropped), or the identifier itself.
    static QString fallbackDisplayName(const QString &bundleID);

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
    BrowserExtensionStatus *m_browserExtension = nullptr;
    QString m_newDomain;
    QString m_refusal;
};

} // namespace halvane

/*
 * Backs the Blocking settings tab by reading and writing through UserDefaults and the
 * BlockingSettings helpers, so each setter takes effect at once and views learn of any change only
 * from this model's signals. The valueChanged handler maps stored keys to change signals, and the
 * task history manager and an optional browser extension status are relayed the same way. Allowed
 * apps come from two places, the comma list in the settings and an optional setup store, which
 * allowedAppEntries splits into two chip lists filtered by the app-name lookup. The domain field
 * keeps its typed text and a refusal message, and new typing clears the message.
 */
#include "ui/settings/blocking_settings_model.h"
#include "ui/common/counted_text.h"

#include "blocking/blocked_host_matcher.h"
#include "blocking/blocking_settings.h"
#include "blocking/comma_list.h"
#include "platform/user_defaults.h"
#include "session/always_allowed_apps_storage.h"
#include "session/task_history_manager.h"
#include "session/typed_text.h"

#include <algorithm>

namespace halvane {

const QString BlockingSettingsModel::domainRefusal =
    QStringLiteral("Add one domain at a time: commas and control characters cannot be stored.");

BlockingSettingsModel::BlockingSettingsModel(UserDefaults &defaults, TaskHistoryManager &history,
                                             AppNameLookup appNames, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_history(history), m_appNames(std::move(appNames)) {
    // One handler serves every settings key, and keys other than these are ignored. Both the tab's
    // own key and the setup store's storage key report as alwaysAllowedAppsChanged, since
    // allowedAppEntries reads both lists.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == BlockingSettings::alwaysAllowedAppsKey || key == AlwaysAllowedAppsStorage::storageKey())
            Q_EMIT alwaysAllowedAppsChanged();
        else if (key == BlockingSettings::defaultBlockedDomainsKey)
            Q_EMIT defaultBlockedDomainsChanged();
        else if (key == BlockingSettings::alwaysAllowMicrosoftOfficeKey)
            Q_EMIT alwaysAllowMicrosoftOfficeChanged();
    });
    connect(&m_history, &TaskHistoryManager::historyChanged, this, &BlockingSettingsModel::historyChanged);
}

QStringList BlockingSettingsModel::alwaysAllowedApps() const {
    return BlockingSettings::alwaysAllowedApps(m_defaults);
}

QStringList BlockingSettingsModel::defaultBlockedDomains() const {
    return BlockingSettings::defaultBlockedDomains(m_defaults);
}

bool BlockingSettingsModel::alwaysAllowMicrosoftOffice() const {
    return BlockingSettings::alwaysAllowMicrosoftOffice(m_defaults);
}

void BlockingSettingsModel::setAlwaysAllowMicrosoftOffice(bool on) {
    m_defaults.setValue(BlockingSettings::alwaysAllowMicrosoftOfficeKey, on);
}

void BlockingSettingsModel::setNewDomain(const QString &text) {
    // Equal text returns without clearing the refusal or emitting newDomainChanged.
    if (m_newDomain == text)
        return;
    m_newDomain = text;
    // Any edit drops a standing refusal, so the message only ever describes the text it refused.
    setRefusal(QString());
    Q_EMIT newDomainChanged();
}

void BlockingSettingsModel::setRefusal(const QString &text) {
    if (m_refusal == text)
        return;
    m_refusal = text;
    Q_EMIT refusalChanged();
}

void BlockingSettingsModel::addDomain() {
    // As every domain field: a typed address becomes the bare host the blocker matches.
    const QString domain = typed::domain(CommaList::trimmed(m_newDomain));
    // An empty result skips this check. A non-empty host holding a comma or control character is
    // refused and returns before setNewDomain, so the typed text stays in the field beside the
    // message.
    if (!domain.isEmpty() && !CommaList::isStorableEntry(domain)) {
        setRefusal(domainRefusal);
        return;
    }
    // A refusal from typed::siteRefusal is shown the same way, and the field again keeps its text.
    if (const QString refusal = typed::siteRefusal(domain); !refusal.isEmpty()) {
        setRefusal(refusal);
        return;
    }
    // A site listed in another spelling ("Bücher.de" for "xn--bcher-kva.de") is listed already.
    if (!domain.isEmpty() && !BlockedHostMatcher::listsSite(defaultBlockedDomains(), domain))
        m_defaults.setValue(BlockingSettings::defaultBlockedDomainsKey,
                            CommaList::appended(BlockingSettings::defaultBlockedDomainsText(m_defaults), domain));
    // Reached for an added domain, one already listed, or an empty one. The field empties, and
    // through setNewDomain any refusal is cleared too.
    setNewDomain(QString());
}

// removeAll drops every copy of the exact string. The list is written back joined even when
// nothing matched.
void BlockingSettingsModel::removeDomain(const QString &domain) {
    QStringList domains = defaultBlockedDomains();
    domains.removeAll(domain);
    m_defaults.setValue(BlockingSettings::defaultBlockedDomainsKey, CommaList::joined(domains));
}

void BlockingSettingsModel::setSetupStore(AlwaysAllowedAppsStorage *store) {
    m_setupStore = store;
    Q_EMIT alwaysAllowedAppsChanged();
}

// With fromSetup, the result is the setup store's ids minus those in this tab's list, or none when
// no store is set, sorted by name. stable_sort keeps equal names in the order the ids came.
// Without fromSetup, it is the stored comma list in its order. Both drop ids that
// isAppOfThisSystem rejects.
QList<BlockingSettingsModel::AllowedApp> BlockingSettingsModel::allowedAppEntries(bool fromSetup) const {
    QStringList ids;
    if (fromSetup) {
        const QStringList here = alwaysAllowedApps();
        if (m_setupStore) {
            ids = QStringList(m_setupStore->alwaysAllowedBundleIDs().cbegin(),
                              m_setupStore->alwaysAllowedBundleIDs().cend());
            // An app added here too shows once, with the chips of this tab's own list.
            ids.removeIf([&here](const QString &id) { return here.contains(id); });
        }
    } else {
        // As stored: an entry listed twice shows twice, and removing either removes both.
        ids = alwaysAllowedApps();
    }
    QList<AllowedApp> entries;
    for (const QString &id : std::as_const(ids))
        if (isAppOfThisSystem(id))
            entries.append({id, appDisplayName(id), fromSetup});
    if (fromSetup)
        std::stable_sort(entries.begin(), entries.end(), [](const AllowedApp &a, const AllowedApp &b) {
            return QString::localeAwareCompare(a.name, b.name) < 0;
        });
    return entries;
}

// Always rewrites the comma list, dropping every copy of the id. The setup store is changed and
// saved at once only when one is set and holds the id.
void BlockingSettingsModel::removeAllowedApp(const QString &appId) {
    QStringList apps = alwaysAllowedApps();
    apps.removeAll(appId);
    m_defaults.setValue(BlockingSettings::alwaysAllowedAppsKey, CommaList::joined(apps));
    if (m_setupStore && m_setupStore->alwaysAllowedBundleIDs().contains(appId)) {
        QSet<QString> ids = m_setupStore->alwaysAllowedBundleIDs();
        ids.remove(appId);
        m_setupStore->setAlwaysAllowedBundleIDs(ids);
        m_setupStore->saveAllowedApps();
    }
}

// Without a lookup, every id counts as present. With one, a nullopt or empty name means the id
// names no app here, and its chip is left out.
bool BlockingSettingsModel::isAppOfThisSystem(const QString &appId) const {
    if (!m_appNames)
        return true;
    const std::optional<QString> name = m_appNames(appId);
    return name && !name->isEmpty();
}

qsizetype BlockingSettingsModel::historyCount() const {
    return m_history.history().size();
}

QString BlockingSettingsModel::historyCountText() const {
    return countedText(historyCount(), QStringLiteral("saved task"), QStringLiteral("saved tasks"));
}

// Empties the stored history and saves it at once.
void BlockingSettingsModel::clearHistory() {
    m_history.setHistory({});
    m_history.saveHistory();
}

// Uses the lookup's name when it is non-empty, otherwise the last part of the identifier.
QString BlockingSettingsModel::appDisplayName(const QString &appId) const {
    if (m_appNames) {
        if (const std::optional<QString> name = m_appNames(appId); name && !name->isEmpty())
            return *name;
    }
    return fallbackDisplayName(appId);
}

// For example, "org.gnome.Calculator" gives "Calculator", and "a..b." gives "b" because empty
// pieces are skipped. "..." splits into no pieces and is returned unchanged.
QString BlockingSettingsModel::fallbackDisplayName(const QString &appId) {
    const QStringList pieces = appId.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? appId : pieces.last();
}

} // namespace halvane

namespace halvane {

// Only this model's connections to the old status are cut, so a replaced status no longer drives
// browserControlChanged. A null status leaves the model without the extension. The signal fires on
// every call so views redraw.
void BlockingSettingsModel::setBrowserExtension(BrowserExtensionStatus *status) {
    if (m_browserExtension)
        disconnect(m_browserExtension, nullptr, this, nullptr);
    m_browserExtension = status;
    if (status)
        connect(status, &BrowserExtensionStatus::changed, this, &BlockingSettingsModel::browserControlChanged);
    Q_EMIT browserControlChanged();
}

// With a status set there are exactly two rows, Chromium then Firefox, and none without one. A
// connected family gets no steps. Any other family takes the steps of its first found browser.
QList<BlockingSettingsModel::BrowserControlRow> BlockingSettingsModel::browserControlRows() const {
    QList<BrowserControlRow> rows;
    if (!m_browserExtension)
        return rows;
    for (const BrowserFamily family : {BrowserFamily::chromium, BrowserFamily::firefox}) {
        BrowserControlRow row;
        row.title = BrowserExtensionStatus::familyBrowsers(family);
        row.state = m_browserExtension->state(family);
        switch (row.state) {
        case BrowserExtensionStatus::State::connected:
            row.caption = QStringLiteral("Connected: tabs are steered through the Halvane extension");
            break;
        case BrowserExtensionStatus::State::installedNotConnected:
            row.caption = QStringLiteral("Installed, not connected: open the browser to connect");
            break;
        case BrowserExtensionStatus::State::notInstalled:
            row.caption = QStringLiteral("Not installed: add the Halvane extension");
            break;
        }
        if (row.state != BrowserExtensionStatus::State::connected)
            for (const BrowserExtensionStatus::Browser &browser : m_browserExtension->browsersFound())
                if (browser.family == family) {
                    row.steps = m_browserExtension->steps(browser);
                    // The browser's name goes first as a heading, which the view leaves unnumbered
                    // while it numbers the steps after it from 1.
                    row.steps.prepend(QStringLiteral("In %1:").arg(browser.name));
                    break;
                }
        rows.append(row);
    }
    return rows;
}

// Empty when no extension status is set.
QString BlockingSettingsModel::extensionFolder() const {
    return m_browserExtension ? m_browserExtension->extensionFolder() : QString();
}

} // namespace halvane

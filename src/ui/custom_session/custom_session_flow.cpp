/*
 * Holds the custom session form's state without any widgets and turns it into a DiveMode. Each
 * setter stores a value and emits its group's signal only when the value really changes, so the
 * widget can redraw on every signal. appear() pulls a fresh inventory and the stored custom
 * groupings each time the form shows, and seeds the host's initial anchor and duration only on the
 * first call. The chosen app IDs are read against the always-allowed rule to split them into
 * blocked and kept-allowed apps. The form ends in one of three ways: startCustomSession hands a
 * built mode to onAnalyze, saveReusableSession stores a named copy through appendSavedSession, or
 * cancel calls onCancel.
 */
#include "ui/custom_session/custom_session_flow.h"

#include "ui/common/mode_accent.h"

#include "backend/app_inventory.h"
#include "blocking/blocked_host_matcher.h"
#include "session/always_allowed_apps.h"
#include "session/always_allowed_apps_storage.h"
#include "session/saved_sessions_store.h"
#include "session/typed_text.h"
#include "session/website_grouping_store.h"

#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace halvane {

namespace {

// The icon given to every mode baseMode builds, both the run-now mode and saved sessions.
const QString kCustomIcon = QStringLiteral("slider.horizontal.3");

// A slider's written value: the nearest step from the minimum, inside the range, as a whole number.
qint64 snapped(double value, qint64 minimum, qint64 maximum, qint64 step) {
    // NaN or infinity falls back to the minimum rather than reaching the cast.
    if (!std::isfinite(value))
        return minimum;
    // Example for duration (min 5, step 5): 27.4 gives (27.4 - 5) / 5 = 4.48, which rounds to 4,
    // so the result is 5 + 4 * 5 = 25. For 200 the step value is 200, which the clamp brings down
    // to 120. For tabs (min 1, step 1), 3.6 gives 2.6, rounded to 3, so the result is 4.
    const double steps = std::round((value - double(minimum)) / double(step));
    const double onStep = double(minimum) + steps * double(step);
    return static_cast<qint64>(std::trunc(std::clamp(onStep, double(minimum), double(maximum))));
}

} // namespace

// The inventory pointer is captured by value and checked on every call, so a null inventory yields
// an empty list. The saved-sessions store is captured by reference and groupings is held as a
// reference, so both stores must outlive every flow built over them.
CustomSessionFlow::Dependencies CustomSessionFlow::Dependencies::over(AppInventory *inventory,
                                                                      WebsiteGroupingStore &groupings,
                                                                      SavedSessionsStore &savedSessions,
                                                                      std::function<bool(const QString &)> allowed) {
    return Dependencies{
        [inventory] { return inventory ? inventory->getInstalledApps() : QList<InstalledApp>{}; },
        groupings,
        [&savedSessions](const DiveMode &mode) { return savedSessions.append(mode); },
        std::move(allowed),
    };
}

CustomSessionFlow::Dependencies CustomSessionFlow::Dependencies::shared() {
    // Without shared always-allowed storage the rule is an empty function, which isAlwaysAllowed
    // treats as "nothing is allowed".
    return over(AppInventory::shared(), WebsiteGroupingStore::shared(), SavedSessionsStore::shared(),
                AlwaysAllowedAppsStorage::hasShared()
                    ? AlwaysAllowedApps::rule(AlwaysAllowedAppsStorage::shared().defaults())
                    : std::function<bool(const QString &)>{});
}

const QList<qint64> &CustomSessionFlow::durationPresets() {
    // Built once on first use; callers get a reference to the same list.
    static const QList<qint64> presets{15, 25, 45, 60, 90};
    return presets;
}

qint64 CustomSessionFlow::durationFromSlider(double value) {
    return snapped(value, minDuration, maxDuration, durationStep);
}

qint64 CustomSessionFlow::tabLimitFromSlider(double value) {
    return snapped(value, minTabLimit, maxTabLimit, 1);
}

QString CustomSessionFlow::depthSymbol(DepthLevel depth) {
    // The halvane:: qualifier is required: unqualified, lookup would find this static member first
    // and the call would recurse into itself.
    return halvane::depthSymbol(depth);
}

QString CustomSessionFlow::depthDescription(DepthLevel depth) {
    switch (depth) {
    case DepthLevel::surface:
        return QStringLiteral("Gentle nudges - can surface anytime");
    case DepthLevel::shallow:
        return QStringLiteral("30 second delay to surface");
    case DepthLevel::abyss:
        return QStringLiteral("Committed dive - no early surfacing");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

QString CustomSessionFlow::aiDescription(bool enabled) {
    return enabled ? QStringLiteral("AI will suggest additional apps and websites to block based on your task")
                   : QStringLiteral("Only your manual configuration will be used - no AI suggestions");
}

QString CustomSessionFlow::mainButtonTitle(bool aiEnabled) {
    return aiEnabled ? QStringLiteral("Review with AI") : QStringLiteral("Start Dive");
}

// "a.com, b.com\nc.com" is cut at the line feed, then at the comma, and each of the three pieces
// goes through typed::domain. Pieces it turns empty are dropped, and nothing is de-duplicated.
QStringList CustomSessionFlow::splitDomains(const QString &text) {
    QStringList domains;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        for (const QString &piece : line.split(QLatin1Char(','))) {
            const QString domain = typed::domain(piece);
            if (!domain.isEmpty())
                domains.append(domain);
        }
    }
    return domains;
}

CustomSessionFlow::CustomSessionFlow(Host host, Dependencies dependencies, QObject *parent)
    : QObject(parent), m_host(std::move(host)), m_deps(std::move(dependencies)),
      m_blockedDomains(fallbackBlockedDomains()) {}

CustomSessionFlow::~CustomSessionFlow() = default;

void CustomSessionFlow::appear() {
    QList<InstalledApp> apps = m_deps.installedApps ? m_deps.installedApps() : QList<InstalledApp>{};
    // installedAppsChanged fires only when the inventory really differs from the last one.
    if (apps != m_installedApps) {
        m_installedApps = std::move(apps);
        Q_EMIT installedAppsChanged();
    }
    loadCustomGroupings();
    // Settings may have allowed a chosen app since the form last showed: the chips and the note follow.
    if (!m_blockedAppIDs.isEmpty())
        Q_EMIT blockedAppsChanged();
    if (m_appearances == 0) {
        if (!m_host.initialAnchor.isEmpty())
            setAnchor(m_host.initialAnchor);
        // 25 already equals m_durationMinutes' default, so it is skipped. Any other value is
        // stored as given, without snapping.
        if (m_host.initialDuration != 25)
            setDurationMinutes(m_host.initialDuration);
    }
    ++m_appearances;
}

// Settings sections

void CustomSessionFlow::setAnchor(const QString &anchor) {
    // Every setter below follows this pattern: an equal value returns before the signal, so
    // repeated writes cause no redraw.
    if (m_anchor == anchor)
        return;
    m_anchor = anchor;
    Q_EMIT anchorChanged();
}

void CustomSessionFlow::setDurationMinutes(qint64 minutes) {
    if (m_durationMinutes == minutes)
        return;
    m_durationMinutes = minutes;
    Q_EMIT durationChanged();
}

void CustomSessionFlow::setDurationFromSlider(double value) {
    // Slider values are snapped and clamped. selectPreset, by contrast, stores its minutes
    // unchanged.
    setDurationMinutes(durationFromSlider(value));
}

void CustomSessionFlow::selectPreset(qint64 minutes) {
    setDurationMinutes(minutes);
}

void CustomSessionFlow::setFlexibleDuration(bool flexible) {
    if (m_isFlexibleDuration == flexible)
        return;
    // Shares durationChanged with the minutes, so the duration section listens to one signal for
    // both.
    m_isFlexibleDuration = flexible;
    Q_EMIT durationChanged();
}

void CustomSessionFlow::selectDepth(DepthLevel depth) {
    if (m_selectedDepth == depth)
        return;
    m_selectedDepth = depth;
    Q_EMIT depthChanged();
}

void CustomSessionFlow::setTabLimit(qint64 limit) {
    if (m_tabLimit == limit)
        return;
    m_tabLimit = limit;
    Q_EMIT tabLimitChanged();
}

void CustomSessionFlow::setTabLimitFromSlider(double value) {
    setTabLimit(tabLimitFromSlider(value));
}

void CustomSessionFlow::setAIReactiveFocusEnabled(bool enabled) {
    if (m_aiReactiveFocusEnabled == enabled)
        return;
    m_aiReactiveFocusEnabled = enabled;
    Q_EMIT aiReactiveFocusChanged();
}

// Blocked Apps

void CustomSessionFlow::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT appPickerChanged();
}

void CustomSessionFlow::toggleAppPicker() {
    // The picker's visibility and its search text share appPickerChanged.
    m_showingAppPicker = !m_showingAppPicker;
    Q_EMIT appPickerChanged();
}

void CustomSessionFlow::removeBlockedApp(const QString &appId) {
    // Unlike toggleBlockedApp, this also removes an always-allowed app that was chosen earlier. It
    // emits only if the ID was present.
    if (m_blockedAppIDs.remove(appId))
        Q_EMIT blockedAppsChanged();
}

bool CustomSessionFlow::isAlwaysAllowed(const QString &appId) const {
    return m_deps.isAlwaysAllowed && m_deps.isAlwaysAllowed(appId);
}

QSet<QString> CustomSessionFlow::alwaysAllowedAppIDs() const {
    QSet<QString> ids;
    for (const InstalledApp &app : m_installedApps)
        if (isAlwaysAllowed(app.appId))
            ids.insert(app.appId);
    return ids;
}

void CustomSessionFlow::toggleBlockedApp(const QString &appId) {
    // The blocker would skip it: the list shows it allowed and it cannot be chosen.
    if (isAlwaysAllowed(appId) && !m_blockedAppIDs.contains(appId))
        return;
    // remove() returns false when the ID was absent, so this one call flips membership in either
    // direction.
    if (!m_blockedAppIDs.remove(appId))
        m_blockedAppIDs.insert(appId);
    Q_EMIT blockedAppsChanged();
}

QList<InstalledApp> CustomSessionFlow::blockedInstalledApps() const {
    QList<InstalledApp> apps;
    for (const InstalledApp &app : m_installedApps) {
        // A chosen ID missing from the inventory appears in neither this list nor keptAllowedApps,
        // yet it stays in m_blockedAppIDs and still goes into baseMode.
        if (m_blockedAppIDs.contains(app.appId) && !isAlwaysAllowed(app.appId))
            apps.append(app);
    }
    return apps;
}

QList<InstalledApp> CustomSessionFlow::keptAllowedApps() const {
    QList<InstalledApp> apps;
    // Within the chosen, installed apps this is the exact complement of blockedInstalledApps.
    for (const InstalledApp &app : m_installedApps) {
        if (m_blockedAppIDs.contains(app.appId) && isAlwaysAllowed(app.appId))
            apps.append(app);
    }
    return apps;
}

QString CustomSessionFlow::keptAllowedNote() const {
    QStringList names;
    for (const InstalledApp &app : keptAllowedApps())
        names.append(app.name);
    return AlwaysAllowedApps::keptOpenNote(names);
}

QList<InstalledApp> CustomSessionFlow::filteredInstalledApps() const {
    // An empty search returns the whole inventory without a copying loop.
    if (m_searchText.isEmpty())
        return m_installedApps;
    const QLocale locale;
    const QString needle = locale.toLower(m_searchText);
    QList<InstalledApp> apps;
    for (const InstalledApp &app : m_installedApps) {
        // Only the name is matched, lowercased in the default locale: a search for "MAI" finds
        // "Mail". The app ID is never searched.
        if (locale.toLower(app.name).contains(needle))
            apps.append(app);
    }
    return apps;
}

// Blocked Websites

void CustomSessionFlow::setBlockedDomains(QStringList domains) {
    // Compared as whole lists, so the same domains in another order count as a change.
    if (m_blockedDomains == domains)
        return;
    m_blockedDomains = std::move(domains);
    Q_EMIT blockedDomainsChanged();
}

void CustomSessionFlow::setCustomGroupings(QList<WebsiteGrouping> groupings) {
    if (m_customGroupings == groupings)
        return;
    m_customGroupings = std::move(groupings);
    Q_EMIT customGroupingsChanged();
}

void CustomSessionFlow::setNewDomain(const QString &text) {
    if (m_newDomain == text)
        return;
    m_newDomain = text;
    // A refusal is cleared only when the text actually differs.
    m_domainRefusal.clear();
    Q_EMIT newDomainChanged();
}

QList<WebsiteGrouping> CustomSessionFlow::allGroupings() const {
    return WebsiteGrouping::predefined() + m_customGroupings;
}

bool CustomSessionFlow::isGroupingActive(const WebsiteGrouping &grouping) const {
    return grouping.isActive(m_blockedDomains);
}

void CustomSessionFlow::toggleGrouping(const WebsiteGrouping &grouping) {
    QStringList domains = m_blockedDomains;
    // When the grouping counts as active, every one of its domains is removed, including ones that
    // were added one by one. Otherwise its missing domains are appended in the grouping's order.
    // From [a, b] with grouping {b, c}: removing gives [a], adding gives [a, b, c].
    if (isGroupingActive(grouping)) {
        domains.removeIf([&grouping](const QString &domain) { return grouping.domains.contains(domain); });
    } else {
        for (const QString &domain : grouping.domains) {
            if (!domains.contains(domain))
                domains.append(domain);
        }
    }
    setBlockedDomains(std::move(domains));
}

void CustomSessionFlow::deleteCustomGrouping(const WebsiteGrouping &grouping) {
    QList<WebsiteGrouping> groupings = m_customGroupings;
    groupings.removeIf([&grouping](const WebsiteGrouping &g) { return g.id == grouping.id; });
    setCustomGroupings(std::move(groupings));
    // Saves the current list even when no ID matched.
    saveCustomGroupings();
}

void CustomSessionFlow::setNewGroupingName(const QString &text) {
    if (m_newGroupingName == text)
        return;
    m_newGroupingName = text;
    Q_EMIT groupingCreatorChanged();
}

void CustomSessionFlow::setNewGroupingDomains(const QString &text) {
    if (m_newGroupingDomains == text)
        return;
    m_newGroupingDomains = text;
    m_groupingRefusal.clear();
    Q_EMIT groupingCreatorChanged();
}

void CustomSessionFlow::toggleGroupingCreator() {
    m_showingGroupingCreator = !m_showingGroupingCreator;
    Q_EMIT groupingCreatorChanged();
}

void CustomSessionFlow::cancelGroupingCreator() {
    m_showingGroupingCreator = false;
    m_newGroupingName.clear();
    m_newGroupingDomains.clear();
    m_groupingRefusal.clear();
    Q_EMIT groupingCreatorChanged();
}

bool CustomSessionFlow::createCustomGrouping() {
    const QString name = typed::name(m_newGroupingName);
    // A name or domains text that typed::name reduces to empty fails silently, with no refusal
    // shown.
    if (name.isEmpty() || typed::name(m_newGroupingDomains).isEmpty())
        return false;
    const QStringList domains = splitDomains(m_newGroupingDomains);
    if (domains.isEmpty())
        return false;
    for (const QString &domain : domains) {
        // The first refused domain stops creation: nothing is stored, and the text stays for
        // editing.
        if (const QString refusal = typed::siteRefusal(domain); !refusal.isEmpty()) {
            m_groupingRefusal = refusal;
            Q_EMIT groupingCreatorChanged();
            return false;
        }
    }
    WebsiteGrouping grouping{QUuid::createUuid(), name, domains, true};
    setCustomGroupings(m_customGroupings + QList<WebsiteGrouping>{grouping});
    saveCustomGroupings();
    // Clears the fields and refusal and closes the creator, only after the grouping is stored.
    cancelGroupingCreator();
    return true;
}

bool CustomSessionFlow::addDomain() {
    const QString domain = typed::domain(m_newDomain);
    // The refusal is checked before the empty and duplicate checks; those two fail quietly and
    // leave the typed text in place.
    if (const QString refusal = typed::siteRefusal(domain); !refusal.isEmpty()) {
        m_domainRefusal = refusal;
        Q_EMIT newDomainChanged();
        return false;
    }
    // Listed already in another spelling ("Bücher.de" for "xn--bcher-kva.de") is listed.
    if (domain.isEmpty() || BlockedHostMatcher::listsSite(m_blockedDomains, domain))
        return false;
    setBlockedDomains(m_blockedDomains + QStringList{domain});
    // Clearing through setNewDomain also clears any earlier refusal.
    setNewDomain(QString());
    return true;
}

void CustomSessionFlow::removeDomain(const QString &domain) {
    QStringList domains = m_blockedDomains;
    // Removes every exact copy. A differently spelled listing of the same site is kept.
    domains.removeAll(domain);
    setBlockedDomains(std::move(domains));
}

QString CustomSessionFlow::individualDomainsHeading() const {
    // The count comes from appliedCount, which is not necessarily the length of the list.
    return QStringLiteral("Individual Domains (%1)").arg(BlockedHostMatcher::appliedCount(m_blockedDomains));
}

void CustomSessionFlow::loadCustomGroupings() {
    // When no groupings are stored, the current ones stay; a loaded list emits only if it differs.
    if (std::optional<QList<WebsiteGrouping>> stored = m_deps.groupings.loadCustomGroupings())
        setCustomGroupings(std::move(*stored));
}

void CustomSessionFlow::saveCustomGroupings() {
    m_deps.groupings.saveCustomGroupings(m_customGroupings);
}

// Footer and save panel

bool CustomSessionFlow::canStart() const {
    // Judged on the anchor after typed::name, so an anchor that typed::name reduces to empty
    // cannot start.
    return !typed::name(m_anchor).isEmpty();
}

DiveMode CustomSessionFlow::baseMode() const {
    DiveMode mode;
    // Each call gets a new ID, so two builds from the same state differ only in id.
    mode.id = QUuid::createUuid();
    mode.icon = kCustomIcon;
    // A flexible dive is written as 0 minutes, whatever the slider holds.
    mode.durationMinutes = m_isFlexibleDuration ? 0 : m_durationMinutes;
    mode.tabLimit = m_tabLimit;
    mode.depth = m_selectedDepth;
    // A set has no order; sorted, the same choice always gives the same mode.
    QStringList apps(m_blockedAppIDs.cbegin(), m_blockedAppIDs.cend());
    apps.sort();
    mode.blockedAppBundleIDs = apps;
    mode.blockedDomains = m_blockedDomains;
    mode.isCustom = true;
    return mode;
}

DiveMode CustomSessionFlow::buildMode() const {
    DiveMode mode = baseMode();
    mode.name = QStringLiteral("Custom");
    mode.tagline = QStringLiteral("Your focus, your rules.");
    return mode;
}

DiveMode CustomSessionFlow::buildSavedSession(const QString &name) const {
    DiveMode mode = baseMode();
    mode.name = name;
    mode.tagline = QStringLiteral("Saved custom session");
    return mode;
}

void CustomSessionFlow::startCustomSession() {
    if (!canStart())
        return;
    const DiveMode mode = buildMode();
    // The anchor goes out raw, not passed through typed::name.
    if (m_host.onAnalyze)
        m_host.onAnalyze(mode, m_anchor, m_aiReactiveFocusEnabled);
}

void CustomSessionFlow::cancel() {
    if (m_host.onCancel)
        m_host.onCancel();
}

void CustomSessionFlow::setSavedSessionName(const QString &name) {
    if (m_savedSessionName == name)
        return;
    m_savedSessionName = name;
    Q_EMIT saveDialogChanged();
}

bool CustomSessionFlow::canSaveSession() const {
    return !typed::name(m_savedSessionName).isEmpty();
}

void CustomSessionFlow::openSaveDialog() {
    // The anchor is copied only into an empty name, so a name already typed survives reopening.
    // saveDialogChanged fires even if the panel was already open.
    if (m_savedSessionName.isEmpty() && !m_anchor.isEmpty())
        m_savedSessionName = m_anchor;
    m_showingSaveDialog = true;
    Q_EMIT saveDialogChanged();
}

void CustomSessionFlow::cancelSaveDialog() {
    m_showingSaveDialog = false;
    // Clearing the name here lets the next openSaveDialog prefill it from the anchor again.
    m_savedSessionName.clear();
    Q_EMIT saveDialogChanged();
}

bool CustomSessionFlow::saveReusableSession() {
    const QString name = typed::name(m_savedSessionName);
    if (name.isEmpty())
        return false;
    const DiveMode session = buildSavedSession(name);
    // The store logs why it could not keep the session; the panel stays open so nothing looks saved.
    if (!m_deps.appendSavedSession || !m_deps.appendSavedSession(session))
        return false;
    cancelSaveDialog();
    // The panel is closed before listeners see the saved session.
    Q_EMIT sessionSaved(session);
    return true;
}

} // namespace halvane

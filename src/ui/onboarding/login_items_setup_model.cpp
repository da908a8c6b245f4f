/*
 * Holds the always-allowed step's state without any widget. loadApps() schedules a scan through
 * the injected Scheduler. Its callback reads the two app detectors and passes the results to
 * applyLoadedApps(), which rebuilds the three allowed lists, extends the selection, and emits
 * listsChanged, selectionChanged and loadingChanged in that order. The selection starts from the
 * ids in the store; toggleSelection() edits it, and saveAndContinue() trims it to the listed rows
 * before writing it back. Any dependency function left empty is treated as returning an empty
 * list.
 */
#include "ui/onboarding/login_items_setup_model.h"
#include "ui/common/counted_text.h"

#include "platform/scheduler.h"
#include "session/always_allowed_apps_storage.h"

#include <QPointer>

#include <algorithm>

namespace halvane {

namespace {

// Ascending by name in plain (case-sensitive, locale-free) order, keeping the order of equal names.
QList<InstalledApp> sortedByName(QList<InstalledApp> apps) {
    // stable_sort keeps apps with the same name in their input order. QString's operator< compares
    // UTF-16 code units, so "Zoom" sorts before "calendar".
    std::stable_sort(apps.begin(), apps.end(),
                     [](const InstalledApp &a, const InstalledApp &b) { return a.name < b.name; });
    return apps;
}

} // namespace

QString LoginItemsSetupModel::categoryIcon(const QString &category) {
    static const QHash<QString, QString> icons = {
        {QStringLiteral("communication"), QStringLiteral("bubble.left.and.bubble.right")},
        {QStringLiteral("entertainment"), QStringLiteral("play.circle")},
        {QStringLiteral("coding"), QStringLiteral("chevron.left.forwardslash.chevron.right")},
        {QStringLiteral("design"), QStringLiteral("paintbrush")},
        {QStringLiteral("writing"), QStringLiteral("doc.text")},
        {QStringLiteral("browser"), QStringLiteral("globe")},
        {QStringLiteral("system"), QStringLiteral("gear")},
    };
    // A category without an entry, after normalising, gets the generic "app" symbol.
    return icons.value(InstalledApp::knownCategory(category), QStringLiteral("app"));
}

// Upper-cases the first non-space character after each run of whitespace and leaves every other
// character as it is, so capitals inside a word are kept.
QString LoginItemsSetupModel::categoryTitle(const QString &category) {
    QString title = InstalledApp::knownCategory(category);
    bool wordStart = true;
    for (QChar &c : title) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        if (wordStart)
            c = c.toUpper();
        wordStart = false;
    }
    return title;
}

// The selection is seeded from the store before any scan, so ids saved by an earlier setup stay
// selected whether or not this scan lists them.
LoginItemsSetupModel::LoginItemsSetupModel(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_selected(m_deps.store.alwaysAllowedBundleIDs()) {}

// A pending scan's callback captures this; cancelling it here keeps it from running on a destroyed
// model.
LoginItemsSetupModel::~LoginItemsSetupModel() {
    if (m_scan)
        m_deps.scheduler.cancel(*m_scan);
}

void LoginItemsSetupModel::setSearchText(const QString &text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

void LoginItemsSetupModel::loadApps() {
    // loadingChanged fires only on the change from idle to loading, so calling this again while a
    // scan is pending does not signal twice.
    if (!m_isLoading) {
        m_isLoading = true;
        Q_EMIT loadingChanged();
    }
    // Only the latest request runs: a scan still pending is cancelled before the new one is
    // scheduled.
    if (m_scan)
        m_deps.scheduler.cancel(*m_scan);
    m_scan = m_deps.scheduler.after(scanDelay, [this] {
        // The id is cleared first, so neither the destructor nor a later loadApps() tries to
        // cancel a scan that has already fired.
        m_scan.reset();
        // Login items first, then the whole inventory.
        const QList<InstalledApp> detected =
            m_deps.detectLoginItemApps ? m_deps.detectLoginItemApps() : QList<InstalledApp>{};
        const QList<InstalledApp> installed = m_deps.installedApps ? m_deps.installedApps() : QList<InstalledApp>{};
        applyLoadedApps(installed, detected);
    });
}

// Builds three disjoint lists. Essential holds the installed apps whose ids are locked. Startup
// holds each detected, non-essential app once, even if it was detected twice. Other holds the
// installed apps in neither list that are selected or allowed in Settings. Example: installed
// {A,B,C}, detected {B,B,D}, essential {A}, selected {C} gives essential [A], startup [B,D], other
// [C].
void LoginItemsSetupModel::applyLoadedApps(const QList<InstalledApp> &installed, const QList<InstalledApp> &detected) {
    m_locked = m_deps.essentialAppIds ? m_deps.essentialAppIds() : QStringList{};
    const QStringList settingsIds = m_deps.settingsAllowedIds ? m_deps.settingsAllowedIds() : QStringList{};
    m_settingsIds = QSet<QString>(settingsIds.cbegin(), settingsIds.cend());
    QList<InstalledApp> essential;
    for (const InstalledApp &app : installed) {
        if (m_locked.contains(app.appId))
            essential.append(app);
    }
    QList<InstalledApp> startup;
    QSet<QString> listed;
    for (const InstalledApp &app : detected) {
        if (!m_locked.contains(app.appId) && !listed.contains(app.appId)) {
            startup.append(app);
            listed.insert(app.appId);
        }
    }
    QList<InstalledApp> other;
    for (const InstalledApp &app : installed) {
        if (m_locked.contains(app.appId) || listed.contains(app.appId))
            continue;
        if (m_selected.contains(app.appId) || m_settingsIds.contains(app.appId)) {
            other.append(app);
            listed.insert(app.appId);
        }
    }
    m_essentialApps = sortedByName(essential);
    m_loginItems = sortedByName(startup);
    m_otherAllowed = sortedByName(other);
    // The full inventory is kept unfiltered; filteredApps() later leaves out the apps that are
    // listed above the search.
    m_allInstalledApps = sortedByName(installed);
    // Essential and startup apps are added to the selection on every scan, so a startup app
    // unticked before a rescan comes back ticked.
    for (const InstalledApp &app : std::as_const(m_essentialApps))
        m_selected.insert(app.appId);
    for (const InstalledApp &app : std::as_const(m_loginItems))
        m_selected.insert(app.appId);
    // Lists are announced before the selection and before loading ends, so views rebuild their
    // rows first, then update their ticks, then swap the loading page away.
    Q_EMIT listsChanged();
    Q_EMIT selectionChanged();
    m_isLoading = false;
    Q_EMIT loadingChanged();
}

bool LoginItemsSetupModel::isSelected(const QString &appId) const {
    // A locked app always counts as selected, whether or not its id is in m_selected.
    return isLocked(appId) || m_selected.contains(appId);
}

bool LoginItemsSetupModel::isLocked(const QString &appId) const {
    return m_locked.contains(appId) || m_settingsIds.contains(appId);
}

// Only listed rows are counted. A selected id with no listed app, such as one saved earlier for an
// app this system lacks, adds nothing.
qsizetype LoginItemsSetupModel::allowedCount() const {
    qsizetype count = 0;
    for (const QList<InstalledApp> *list : {&m_essentialApps, &m_loginItems, &m_otherAllowed})
        for (const InstalledApp &app : *list)
            count += isSelected(app.appId) ? 1 : 0;
    return count;
}

// The listed set is rebuilt on each call. An empty search text lets every unlisted app through.
QList<InstalledApp> LoginItemsSetupModel::filteredApps() const {
    QSet<QString> listed;
    for (const QList<InstalledApp> *list : {&m_essentialApps, &m_loginItems, &m_otherAllowed})
        for (const InstalledApp &app : *list)
            listed.insert(app.appId);
    QList<InstalledApp> result;
    for (const InstalledApp &app : m_allInstalledApps) {
        if (listed.contains(app.appId))
            continue;
        if (!m_searchText.isEmpty() && !app.name.contains(m_searchText, Qt::CaseInsensitive))
            continue;
        result.append(app);
    }
    return result;
}

QList<InstalledApp> LoginItemsSetupModel::searchResults() const {
    if (m_searchText.isEmpty())
        return {};
    // The first ten matches in name order, or fewer when fewer match.
    return filteredApps().mid(0, searchLimit);
}

std::optional<QString> LoginItemsSetupModel::moreResultsLine() const {
    if (m_searchText.isEmpty())
        return std::nullopt;
    // With 23 matches the line reads "Showing 10 of 23 results"; with exactly 10 or fewer there is
    // no line.
    const qsizetype count = filteredApps().size();
    if (count <= searchLimit)
        return std::nullopt;
    return QStringLiteral("Showing %1 of %2 results").arg(searchLimit).arg(count);
}

QString LoginItemsSetupModel::summaryText() const {
    return countedText(allowedCount(), QStringLiteral("app"), QStringLiteral("apps")) +
           QStringLiteral(" will always be allowed");
}

QString LoginItemsSetupModel::mainButtonTitle() const {
    return m_loginItems.isEmpty() ? QStringLiteral("Continue") : QStringLiteral("Save & Continue");
}

void LoginItemsSetupModel::toggleSelection(const InstalledApp &app) {
    // A locked app is left untouched and no signal is sent.
    if (isLocked(app.appId))
        return;
    // Unticking leaves the row in its list. Only a newly ticked app that is not listed yet is
    // appended to otherAllowed, unsorted until the next scan.
    if (m_selected.contains(app.appId)) {
        m_selected.remove(app.appId);
    } else {
        m_selected.insert(app.appId);
        // A pick from the search joins the allowed rows, so what the summary counts is on screen.
        const auto listedIn = [&](const QList<InstalledApp> &list) {
            return std::any_of(list.cbegin(), list.cend(),
                               [&](const InstalledApp &each) { return each.appId == app.appId; });
        };
        if (!listedIn(m_essentialApps) && !listedIn(m_loginItems) && !listedIn(m_otherAllowed)) {
            m_otherAllowed.append(app);
            Q_EMIT listsChanged();
        }
    }
    Q_EMIT selectionChanged();
}

void LoginItemsSetupModel::saveAndContinue() {
    // Exactly the allowed rows: the essential apps and every chosen row. Apps that only Settings allows stay in
    // Settings' own list; ids of apps this system lacks (and Halvane's own, which is never quit) are not kept.
    QSet<QString> saved;
    for (const QList<InstalledApp> *list : {&m_essentialApps, &m_loginItems, &m_otherAllowed})
        for (const InstalledApp &app : *list)
            if (m_locked.contains(app.appId) || m_selected.contains(app.appId))
                saved.insert(app.appId);
    // The selection shrinks to the saved set, so ids of unlisted apps carried over from the store
    // are dropped from it as well as from the store.
    m_selected = saved;
    Q_EMIT selectionChanged();
    m_deps.store.setAlwaysAllowedBundleIDs(saved);
    m_deps.store.saveAllowedApps();
    Q_EMIT completed();
}

// Leaves without writing anything: the ticks changed on this screen are not stored.
void LoginItemsSetupModel::skip() {
    Q_EMIT completed();
}

} // namespace halvane

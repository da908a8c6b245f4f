/*
 * Tracks, for each browser family, whether the browser extension is connected to the
 * BrowserBridge, has ever connected, or may be installed, and turns that into the labels and setup
 * steps the UI shows. Families that have ever connected are remembered in UserDefaults under
 * connectedFamiliesKey; they are appended on each connectionsChanged, and every status query reads
 * that list back. Browser discovery and host preparation come from optional functions in
 * Environment, each called only when set. changed is emitted after connection changes, leaveOut
 * and prepare.
 */
#include "blocking/browser_extension_status.h"

#include "platform/log.h"

namespace halvane {

const QString BrowserExtensionStatus::connectedFamiliesKey = QStringLiteral("browserExtensionConnectedFamilies");
const QString BrowserExtensionStatus::leftOutKey = QStringLiteral("browserBlockingLeftOut");

namespace {

// These strings are what the connected-families list stores.
QString familyKey(BrowserFamily family) {
    return family == BrowserFamily::chromium ? QStringLiteral("chromium") : QStringLiteral("firefox");
}

} // namespace

BrowserExtensionStatus::BrowserExtensionStatus(BrowserBridge &bridge, UserDefaults &defaults, Environment environment,
                                               QObject *parent)
    : QObject(parent), m_bridge(bridge), m_defaults(defaults), m_env(std::move(environment)) {
    // The found browsers are read here and read again on each prepare call.
    if (m_env.browsersFound)
        m_browsers = m_env.browsersFound();
    connect(&m_bridge, &BrowserBridge::connectionsChanged, this, &BrowserExtensionStatus::connectionsChanged);
}

void BrowserExtensionStatus::connectionsChanged() {
    for (const BrowserFamily family : {BrowserFamily::chromium, BrowserFamily::firefox}) {
        // Only a connected family missing from the stored list is appended, so each family is
        // written at most once; changed is still emitted on every call.
        if (!m_bridge.isConnected(family) || seen(family))
            continue;
        // Re-read on each pass, so the second family sees the write made for the first.
        QStringList families = m_defaults.stringListValue(connectedFamiliesKey).value;
        families.append(familyKey(family));
        m_defaults.setValue(connectedFamiliesKey, families);
    }
    Q_EMIT changed();
}

bool BrowserExtensionStatus::seen(BrowserFamily family) const {
    return m_defaults.stringListValue(connectedFamiliesKey).value.contains(familyKey(family));
}

BrowserExtensionStatus::State BrowserExtensionStatus::state(BrowserFamily family) const {
    // Precedence: a live connection wins, then a past connection or a system-wide install;
    // otherwise the family counts as not installed.
    if (m_bridge.isConnected(family))
        return State::connected;
    if (seen(family) || (m_env.installedSystemWide && m_env.installedSystemWide(family)))
        return State::installedNotConnected;
    return State::notInstalled;
}

bool BrowserExtensionStatus::anyConnected() const {
    return m_bridge.isConnected(BrowserFamily::chromium) || m_bridge.isConnected(BrowserFamily::firefox);
}

bool BrowserExtensionStatus::anyEverConnected() const {
    return anyConnected() || seen(BrowserFamily::chromium) || seen(BrowserFamily::firefox);
}

bool BrowserExtensionStatus::isLeftOut() const {
    // An absent flag reads as false.
    return m_defaults.boolOr(leftOutKey, false);
}

void BrowserExtensionStatus::leaveOut() {
    m_defaults.setValue(leftOutKey, true);
    Q_EMIT changed();
}

QStringList BrowserExtensionStatus::connectedFamilyNames() const {
    QStringList names;
    for (const BrowserFamily family : {BrowserFamily::chromium, BrowserFamily::firefox})
        if (m_bridge.isConnected(family))
            names << familyLabel(family);
    return names;
}

void BrowserExtensionStatus::prepare() {
    if (m_env.browsersFound)
        m_browsers = m_env.browsersFound();
    if (m_env.prepareHosts)
        m_env.prepareHosts();
    Q_EMIT changed();
}

QString BrowserExtensionStatus::stateText(State state) {
    switch (state) {
    case State::connected:
        return QStringLiteral("Connected");
    case State::installedNotConnected:
        return QStringLiteral("Installed, not connected");
    case State::notInstalled:
        return QStringLiteral("Not installed");
    }
    // Reached only for a value outside the three enumerators, and gives an empty text.
    return {};
}

QString BrowserExtensionStatus::familyLabel(BrowserFamily family) {
    return family == BrowserFamily::chromium ? QStringLiteral("Chromium family") : QStringLiteral("Firefox");
}

QString BrowserExtensionStatus::familyBrowsers(BrowserFamily family) {
    return family == BrowserFamily::chromium ? QStringLiteral("Chromium, Chrome, Brave, Vivaldi, Edge")
                                             : QStringLiteral("Firefox, Firefox ESR");
}

QStringList BrowserExtensionStatus::steps(const Browser &browser) const {
    const bool firefox = browser.family == BrowserFamily::firefox;
    QString page = QStringLiteral("chrome://extensions");
    if (firefox)
        page = QStringLiteral("about:addons");
    else if (browser.name == QLatin1String("Brave"))
        page = QStringLiteral("brave://extensions");
    else if (browser.name == QLatin1String("Vivaldi"))
        page = QStringLiteral("vivaldi://extensions");
    else if (browser.name == QLatin1String("Microsoft Edge"))
        page = QStringLiteral("edge://extensions");
    // The package put the extension where the browsers load it for every user: they only have to take it in.
    if (m_env.installedSystemWide && m_env.installedSystemWide(browser.family))
        return {QStringLiteral("Restart %1").arg(browser.name),
                QStringLiteral("If %1 asks about “Halvane Tab Steering”, turn it on; otherwise turn it on at %2")
                    .arg(browser.name, page)};
    // A build run from the source tree: the copies it was built with, loaded by hand. Firefox takes an unsigned
    // add-on only once signing is off, so that comes first.
    if (firefox)
        return {QStringLiteral("Open Firefox ESR, go to about:config and set xpinstall.signatures.required to false"),
                QStringLiteral("Go to about:addons, click the gear button, then “Install Add-on From File…”"),
                QStringLiteral("Choose ") + m_env.addonFile};
    // The remaining case, a Chromium-family browser without a system-wide install: three steps
    // ending with the extension folder taken from Environment.
    return {QStringLiteral("Open %1 and go to %2").arg(browser.name, page), QStringLiteral("Turn on “Developer mode”"),
            QStringLiteral("Click “Load unpacked” and choose ") + m_env.extensionFolder};
}

} // namespace halvane

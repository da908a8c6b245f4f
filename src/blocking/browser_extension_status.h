#pragma once

#include "platform/browser_bridge.h"
#include "platform/user_defaults.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace halvane {

// Where our browser extension stands, per family: connected now, installed but not connected, or not installed;
// which browsers this user has; and the plain steps that enable the extension in each. The setup's browser step and
// the settings' Browser Control rows show it. A family whose extension has connected once counts as installed
// afterwards (kept in the user defaults), as does one whose extension the package installed for every user.
class BrowserExtensionStatus : public QObject {
    Q_OBJECT
public:
    enum class State { connected, installedNotConnected, notInstalled };

    struct Browser {
        QString name;
        BrowserFamily family = BrowserFamily::chromium;
        bool operator==(const Browser &) const = default;
    };

    struct Environment {
        // The browsers this user has.
        std::function<QList<Browser>()> browsersFound;
        // Whether the package installed the extension for every user of the family's browsers.
        std::function<bool(BrowserFamily)> installedSystemWide;
        // Writes the host manifests for the browsers found, so they may start our host.
        std::function<void()> prepareHosts;
        // The user's copy of the extension: its folder (Chromium family) and its add-on file (Firefox).
        QString extensionFolder;
        QString addonFile;
    };

    static const QString connectedFamiliesKey;
    static const QString leftOutKey;

    BrowserExtensionStatus(BrowserBridge &bridge, UserDefaults &defaults, Environment environment,
                           QObject *parent = nullptr);

    State state(BrowserFamily family) const;
    bool anyConnected() const;
    // Connected now or once before: the extension is in place, whether or not its browser runs now.
    bool anyEverConnected() const;
    // The user chose to go on without browser blocking (apps are still quit); a connecting browser still counts.
    bool isLeftOut() const;
    void leaveOut();
    // Connected family names, for a subtitle ("Chromium family, Firefox").
    QStringList connectedFamilyNames() const;

    QList<Browser> browsersFound() const { return m_browsers; }
    // Looks for browsers again and writes their host manifests.
    void prepare();

    static QString stateText(State state);
    static QString familyLabel(BrowserFamily family);
    // The Linux browsers of a family, as the rows name them.
    static QString familyBrowsers(BrowserFamily family);
    // Plain steps that add the extension to one browser.
    QStringList steps(const Browser &browser) const;
    QString extensionFolder() const { return m_env.extensionFolder; }

Q_SIGNALS:
    void changed();

private:
    void connectionsChanged();
    bool seen(BrowserFamily family) const;

    BrowserBridge &m_bridge;
    UserDefaults &m_defaults;
    Environment m_env;
    QList<Browser> m_browsers;
};

} // namespace halvane

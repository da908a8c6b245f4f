#pragma once

#include "blocking/browser_extension_status.h"
#include "platform/scheduler.h"
#include "ui/onboarding/setup_services.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace halvane {

// The first-run setup without widgets: which of its five screens shows, the terms checkbox, the three permission
// steps with their texts, enabling and hint, the checks of step 2 with their delays, and the hand-over from
// one screen to the next. The setup view only shows this state and forwards clicks.
//
// Where browsers are reached through our extension (Linux), step 2 writes the browsers' host manifests, shows the
// state of each browser family with plain steps for each browser found, and completes when a browser connects (or
// has connected before). Where the system offers no browser scripting at all, step 2 asks for nothing: it completes
// when pressed and says that browser tabs are not steered here while applications are still quit. Finishing setup
// needs the terms accepted even where the system grants the permissions at once.
class SetupFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(bool hasAcceptedTerms READ hasAcceptedTerms NOTIFY stepsChanged)
    Q_PROPERTY(bool showingLoginItemsSetup READ showingLoginItemsSetup NOTIFY screenChanged)
    Q_PROPERTY(bool showingBrownNoiseSetup READ showingBrownNoiseSetup NOTIFY screenChanged)
    Q_PROPERTY(bool showingOnboardingExplanation READ showingOnboardingExplanation NOTIFY screenChanged)

public:
    // In the order the screen selection tries them.
    enum class Screen { onboardingExplanation, brownNoise, loginItems, steps, signIn };
    Q_ENUM(Screen)

    // One numbered step button.
    struct Step {
        int step = 0;
        QString title;
        QString subtitle;
        bool isCompleted = false;
        bool isEnabled = false;
        // A completed step and a step not yet enabled cannot be pressed.
        bool canPress() const { return isEnabled && !isCompleted; }
        bool operator==(const Step &) const = default;
    };

    static constexpr double firefoxRequestDelay = 1.5;
    static constexpr double chromiumRequestDelay = 3.0;
    static constexpr double probeAfterLaunchDelay = 2.0;
    static constexpr double recheckDelay = 1.0;

    // The family's Debian browsers by desktop entry id, in the order step 2 starts one.
    static QStringList browserAppIds(BrowserFamily family);

    static QString grantedSubtitle() { return QStringLiteral("Already granted (system permission)"); }
    static QString quitAppsTitle() { return QStringLiteral("Quit Apps You Block"); }
    static QString quitAppsGrantedSubtitle() {
        return QStringLiteral("Halvane may quit the apps you block, as they start during a dive");
    }
    static QString notSteeredSubtitle() {
        return QStringLiteral("Browser tabs are not steered on this system; apps are still quit");
    }

    // One browser family's line in step 2: the Linux browsers it covers and where our extension stands in it.
    struct BrowserRow {
        BrowserFamily family = BrowserFamily::chromium;
        QString title;
        QString browsers;
        BrowserExtensionStatus::State state = BrowserExtensionStatus::State::notInstalled;
        QString stateText;
        bool operator==(const BrowserRow &) const = default;
    };
    // Plain steps for one browser found whose family is not connected.
    struct BrowserGuide {
        BrowserFamily family = BrowserFamily::chromium;
        QString browser;
        QStringList steps;
        bool operator==(const BrowserGuide &) const = default;
    };

    static Screen chooseScreen(bool showingOnboardingExplanation, bool showingBrownNoiseSetup,
                               bool showingLoginItemsSetup, bool isAuthenticated);

    explicit SetupFlow(const SetupServices &services, QObject *parent = nullptr);
    ~SetupFlow() override;

    const SetupServices &services() const { return m_services; }
    Screen screen() const { return m_screen; }
    bool hasAcceptedTerms() const { return m_hasAcceptedTerms; }
    bool showingLoginItemsSetup() const { return m_showingLoginItemsSetup; }
    bool showingBrownNoiseSetup() const { return m_showingBrownNoiseSetup; }
    bool showingOnboardingExplanation() const { return m_showingOnboardingExplanation; }
    bool browserScriptingAvailable() const;
    bool usesBrowserExtension() const { return m_services.browserExtension != nullptr; }
    // Step 2 was pressed and waits for a browser: its rows and guides show under the steps.
    bool showingBrowserSteps() const { return m_showingBrowserSteps && !step(2).isCompleted; }
    QList<BrowserRow> browserRows() const;
    // At most one guide per family: the first browser found of each family that is not connected.
    QList<BrowserGuide> browserGuides() const;

    QList<Step> steps() const;
    Step step(int number) const;
    // The hint under the steps, when one applies.
    std::optional<QString> hint() const;
    // What differs on this kind of session, for a line of its own under the steps; none on X11.
    std::optional<QString> sessionNote() const;
    static QString waylandNote();

    // The quick start shortcut's row under the steps: what the hotkey reaches on this desktop and, where the desktop
    // binds no global shortcut for apps, what the user can do about it. None while the hotkey is off.
    struct ShortcutRow {
        enum class Action { none, addShortcut, copyCommand };
        QString text;
        Action action = Action::none;
        QString actionTitle;
        // Something global is bound.
        bool bound = false;
        bool operator==(const ShortcutRow &) const = default;
    };
    std::optional<ShortcutRow> shortcutRow() const;
    // The row's button: adds the hotkey to the desktop's own keyboard shortcuts.
    void addShortcut();
    // The command the row offers to copy.
    QString quickStartCommand() const;

    // The setup screen came into view: the appearance check (it runs again by itself on every change of screen).
    void appear();
    void toggleAccepted();
    void enableAccessibility();
    void enableBrowserBlocking();
    // Step 2 without a browser: tabs are not steered, apps are still quit; kept for later launches.
    void continueWithoutBrowserBlocking();
    void reviewStartupApps();
    void openSystemSettings();
    bool canOpenSystemSettings() const;
    void openTermsAndConditions();
    void openPrivacyPolicy();
    // The application's own texts (resources), shown where the configuration names no page.
    static const QString termsDocument;
    static const QString privacyDocument;
    void loginItemsCompleted();
    void brownNoiseCompleted();
    void finishOnboarding();

Q_SIGNALS:
    void screenChanged(halvane::SetupFlow::Screen screen);
    // Anything the steps, their hint or the terms checkbox show has changed.
    void stepsChanged();

private:
    // Step 2 asks the Firefox family first, then the Chromium family; only the first completes the step.
    void updateScreen();
    void checkBrowserOnAppear();
    void checkQuitting();
    void requestAutomation(BrowserFamily family);
    void checkBrowser(BrowserFamily family);
    void recheckBrowser(BrowserFamily family);
    void openPage(const QString &url, const QString &what, const QString &ownDocument);
    void schedule(double seconds, std::function<void()> work);
    void browserExtensionChanged();

    SetupServices m_services;
    Screen m_screen = Screen::steps;
    bool m_showingLoginItemsSetup = false;
    bool m_showingBrownNoiseSetup = false;
    bool m_showingOnboardingExplanation = false;
    bool m_hasAcceptedTerms = false;
    bool m_showingBrowserSteps = false;
    QList<Scheduler::TaskId> m_pending;
};

} // namespace halvane

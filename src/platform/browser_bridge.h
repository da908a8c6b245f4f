#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QJsonObject;

namespace halvane {

class LogBudget;
class Scheduler;

// The two kinds of browser our extension runs in: Chrome, Chromium, Brave, Vivaldi and Edge share one; Firefox and
// its builds the other.
enum class BrowserFamily { chromium, firefox };

struct BrowserTab {
    qint64 id = 0;
    QString url;
    // The extension's number for the navigation that brought the tab to `url`; 0 when not told.
    qint64 visit = 0;
    // The browser's own rules are taking this visit to the landing page.
    bool steered = false;
    bool operator==(const BrowserTab &) const = default;
};

struct BrowserWindow {
    qint64 id = 0;
    // In tab order.
    QList<BrowserTab> tabs;
    bool operator==(const BrowserWindow &) const = default;
};

// One line-based link to the extension of one browser profile, through the host program the browser started. Lines
// are whole JSON texts without their line end.
class BrowserLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void sendLine(const QByteArray &line) = 0;
    virtual void close() = 0;

Q_SIGNALS:
    void lineReceived(const QByteArray &line);
    void closed();
};

// The app's side of the browser extension: one connection per browser profile, each knowing its family from the
// caller its browser named. Keeps what each profile last told of its windows and tabs (pulled whole after each
// connect, kept current by the extension's events) and sends the extension its commands, each with an id. Nothing a
// browser sends is executed: it is size-capped, validated and only ever stored as data. A connection counts as a
// browser's only once it has said hello; one that stays silent is closed after a few seconds, so silent peers never
// hold the places a browser needs. Main thread only.
class BrowserBridge : public QObject {
    Q_OBJECT
public:
    // The native-messaging host's name, our extension's pinned Chromium id and our Firefox add-on id.
    static constexpr const char *kHostName = "com.halvane.browser_bridge";
    static constexpr const char *kChromiumExtensionId = "almhbnlkeakpdkahdgdebfjkhbdmmhlk";
    static constexpr const char *kFirefoxAddonId = "tabs@halvane.app";

    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;
    static constexpr qsizetype kMaxUrlChars = 32 * 1024;
    static constexpr int kMaxTabsPerProfile = 10000;
    // Profiles that said hello; as many again may wait for their hello, the longest waiting making way.
    static constexpr int kMaxConnections = 16;
    static constexpr double kHelloSeconds = 5.0;
    // A state request left unanswered through this many polls is given up, so a lost reply never stops the pulls.
    static constexpr int kStaleStateRequests = 3;
    // No state answer this long after a request: the profile is reported (once) as not answering, and the request
    // is given up.
    static constexpr double kStateReplySeconds = 10.0;
    // How long after an answer the changes told meanwhile are asked for.
    static constexpr double kStateFollowUpSeconds = 1.0;
    // The most tab ids the extension takes in one close.
    static constexpr int kMaxCloseIds = 1000;

    struct Profile {
        int connection = 0;
        BrowserFamily family = BrowserFamily::chromium;
        bool hasState = false;
        QList<BrowserWindow> windows;
        // The window last focused, or -1.
        qint64 frontWindow = -1;
        // Higher for the profile focused more recently: the family's front window is that profile's.
        quint64 focusOrder = 0;
    };

    // Times hellos and state answers with the scheduler given, or with a Qt timer of its own.
    explicit BrowserBridge(Scheduler *scheduler = nullptr, QObject *parent = nullptr);
    ~BrowserBridge() override;

    static QString familyName(BrowserFamily family);
    // The family a host's caller arguments name: our Chromium extension's origin or our Firefox add-on id.
    static std::optional<BrowserFamily> familyOfCaller(const QStringList &caller);

    // Takes the link over; it closes when refused (no hello in time, not our extension, too many browsers) and is
    // forgotten when it closes.
    void addLink(BrowserLink *link);

    bool isConnected(BrowserFamily family) const;
    // Whether the family is connected and every profile of it has answered its last steering command: the
    // browser's own rules are in place.
    bool steeringAnswered(BrowserFamily family) const;
    // The family's profiles that have told their state, the most recently focused first.
    QList<const Profile *> profiles(BrowserFamily family) const;
    // Every link held, those still waiting for their hello included.
    int connectionCount() const { return static_cast<int>(m_connections.size()); }

    // Asks every profile of the family for its whole state (the safety net behind the events).
    void refresh(BrowserFamily family);
    // Commands; the stored state takes them at once, so a check right after sees their effect. A tab that no longer
    // exists makes the extension answer with an error, which changes nothing. Closes go in as many commands as the
    // extension's limit needs.
    void navigate(int connection, qint64 tabId, const QString &url);
    void closeTabs(int connection, const QList<qint64> &tabIds);
    // The domains whose requests the family's browsers turn to the landing page themselves; sent to every profile
    // of the family now and to each one that connects later. No domains ends it.
    void setSteering(BrowserFamily family, const QStringList &domains, const QString &landingURL);
    // The most domains one steering command carries.
    static constexpr int kMaxSteeringDomains = 10000;

    // Logs a refused connection while the refusals' budget lasts (10 per 10 s, then one line with the count), so a
    // local process that connects again and again cannot flood the log.
    void logRefusal(const QString &line);

Q_SIGNALS:
    // A profile connected (its family is known) or went away.
    void connectionsChanged();
    // What a profile of this family shows changed: a tab's URL, tabs opened or closed, focus, or a fresh state.
    void tabsChanged(halvane::BrowserFamily family);

private:
    struct Connection {
        QPointer<BrowserLink> link;
        std::optional<BrowserFamily> family;
        Profile profile;
        // Request id -> what it asked.
        QHash<qint64, QString> pending;
        int unansweredStateRequests = 0;
        // Asked for again while a request was out.
        bool stateWanted = false;
        // The last command sent: a state asked for before it may not show its effect.
        qint64 lastCommand = 0;
        bool stateOutdated = false;
        // Tabs with a navigation of ours on the way, and how many: their URL events may still tell the old page.
        QHash<qint64, int> navigating;
        // Navigation request id -> its tab.
        QHash<qint64, qint64> pendingTabs;
        quint64 helloDeadline = 0;
        // State answers received so far, and the check that one came in time.
        quint64 stateAnswers = 0;
        quint64 replyWatch = 0;
        quint64 followUp = 0;
        bool reportedSilence = false;
    };

    void received(int connection, const QByteArray &line);
    void handleHello(Connection &c, const QJsonObject &message);
    void handleReply(Connection &c, const QJsonObject &message);
    void handleEvent(Connection &c, const QJsonObject &message);
    bool applyState(Connection &c, const QJsonObject &state);
    void takeState(Connection &c, qint64 id, bool ok, const QJsonObject &message);
    void requestState(Connection &c, bool poll = false);
    void watchStateReply(Connection &c);
    void followUp(Connection &c);
    void helloMissed(int connection);
    void logErrorReply(const QString &command, const QJsonObject &message);
    void cancelTimers(const Connection &c);
    qint64 send(Connection &c, const QString &command, QJsonObject arguments);
    void drop(int connection);
    void logOnce(const QString &key, const QString &line);
    void sendSteering(Connection &c);

    struct Steering {
        QStringList domains;
        QString landingURL;
    };
    QHash<int, Steering> m_steering; // by family

    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler *m_scheduler;
    std::unique_ptr<LogBudget> m_refusals;
    QHash<int, Connection> m_connections;
    int m_nextConnection = 1;
    qint64 m_nextRequest = 1;
    quint64 m_focusCounter = 0;
    QSet<QString> m_logged;
    int m_errorKinds = 0;
};

} // namespace halvane

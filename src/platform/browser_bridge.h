#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QJsonObject;

namespace halvane {

// The two kinds of browser our extension runs in: Chrome, Chromium, Brave, Vivaldi and Edge share one; Firefox and
// its builds the other.
enum class BrowserFamily { chromium, firefox };

struct BrowserTab {
    qint64 id = 0;
    QString url;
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
// browser sends is executed: it is size-capped, validated and only ever stored as data. Main thread only.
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
    static constexpr int kMaxConnections = 16;
    // A state request left unanswered this many times is given up, so a lost reply never stops the pulls.
    static constexpr int kStaleStateRequests = 3;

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

    explicit BrowserBridge(QObject *parent = nullptr);
    ~BrowserBridge() override;

    static QString familyName(BrowserFamily family);
    // The family a host's caller arguments name: our Chromium extension's origin or our Firefox add-on id.
    static std::optional<BrowserFamily> familyOfCaller(const QStringList &caller);

    // Takes the link over; it closes when refused (too many connections) and is forgotten when it closes.
    void addLink(BrowserLink *link);

    bool isConnected(BrowserFamily family) const;
    // The family's profiles that have told their state, the most recently focused first.
    QList<const Profile *> profiles(BrowserFamily family) const;
    int connectionCount() const { return static_cast<int>(m_connections.size()); }

    // Asks every profile of the family for its whole state (the safety net behind the events).
    void refresh(BrowserFamily family);
    // Commands; the stored state takes them at once, so a check right after sees their effect. A tab that no longer
    // exists makes the extension answer with an error, which changes nothing.
    void navigate(int connection, qint64 tabId, const QString &url);
    void closeTabs(int connection, const QList<qint64> &tabIds);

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
        // The last command sent: a state asked for before it may not show its effect.
        qint64 lastCommand = 0;
        bool stateOutdated = false;
        // Tabs with a navigation of ours on the way, and how many: their URL events may still tell the old page.
        QHash<qint64, int> navigating;
        // Navigation request id -> its tab.
        QHash<qint64, qint64> pendingTabs;
    };

    void received(int connection, const QByteArray &line);
    void handleHello(Connection &c, const QJsonObject &message);
    void handleReply(Connection &c, const QJsonObject &message);
    void handleEvent(Connection &c, const QJsonObject &message);
    bool applyState(Connection &c, const QJsonObject &state);
    void requestState(Connection &c);
    qint64 send(Connection &c, const QString &command, QJsonObject arguments);
    void drop(int connection);
    void logOnce(const QString &key, const QString &line);

    QHash<int, Connection> m_connections;
    int m_nextConnection = 1;
    qint64 m_nextRequest = 1;
    quint64 m_focusCounter = 0;
    QSet<QString> m_logged;
};

} // namespace halvane

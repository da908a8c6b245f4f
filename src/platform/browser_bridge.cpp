/*
 * Keeps one connection per browser profile that runs the extension, exchanging line-delimited JSON
 * over each BrowserLink. A new link must send a hello naming the extension before a deadline. Once
 * accepted, it gets its family, a state request and the current steering. Commands go out with
 * rising ids and stay in pending until their replies arrive. A state reply replaces the profile's
 * windows and tabs, while events either ask for state or patch one tab. Every timer runs through
 * the Scheduler and captures only the connection id, so a callback for a dropped connection finds
 * nothing and returns.
 */
#include "platform/browser_bridge.h"

#include "platform/log.h"
#include "platform/log_budget.h"
#include "platform/scheduler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace halvane {

namespace {

// A whole number that JavaScript holds exactly; browsers' tab and window ids are such numbers.
std::optional<qint64> integerOf(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // This is 2^53 − 1; beyond it a double no longer holds every integer, so ids could merge after
    // rounding. NaN, infinities and fractions such as 3.5 are refused as well.
    constexpr double limit = 9007199254740991.0;
    if (!std::isfinite(d) || std::floor(d) != d || d > limit || d < -limit)
        return std::nullopt;
    return static_cast<qint64>(d);
}

// A URL as stored: over-long texts are kept as empty, which no rule ever blocks.
std::optional<QString> urlOf(const QJsonValue &value) {
    if (!value.isString())
        return std::nullopt;
    QString url = value.toString();
    // An over-long URL becomes empty instead of being refused, so the tab still counts and keeps
    // its place in its window.
    if (url.size() > BrowserBridge::kMaxUrlChars)
        url.clear();
    return url;
}

// A visit number as the extension tells it; 0 (unknown) for anything else.
qint64 visitOf(const QJsonObject &tab) {
    const std::optional<qint64> visit = integerOf(tab.value(QStringLiteral("visit")));
    // A missing, fractional or non-positive visit all read as 0.
    return visit && *visit > 0 ? *visit : 0;
}

// The browsers' words for a tab that closed before our command reached it (Chromium's, then Firefox's): an
// everyday race, not a fault.
bool isGoneTabError(const QString &error) {
    // Matched case-insensitively as substrings; logErrorReply does not log these at all.
    return error.contains(QLatin1String("no tab with id"), Qt::CaseInsensitive) ||
           error.contains(QLatin1String("invalid tab id"), Qt::CaseInsensitive);
}

// Distinct error kinds logged in one run, so a chatty peer cannot grow the set without end.
constexpr int kMaxErrorKinds = 32;

} // namespace

BrowserBridge::BrowserBridge(Scheduler *scheduler, QObject *parent) : QObject(parent), m_scheduler(scheduler) {
    // With no scheduler given, the bridge makes its own QtScheduler and keeps it for its whole
    // life.
    if (!m_scheduler) {
        m_ownScheduler = std::make_unique<QtScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    // Refusals of unknown callers are logged through a LogBudget on the same scheduler instead of
    // logOnce.
    m_refusals = std::make_unique<LogBudget>(*m_scheduler, QStringLiteral("refused connections on the browser bridge"));
}

void BrowserBridge::logRefusal(const QString &line) {
    m_refusals->log(line);
}

// The links are children: they go with the bridge, after its connections to them are cut.
BrowserBridge::~BrowserBridge() {
    // Only the timers need cancelling here; the links go with the bridge as its children.
    for (const Connection &c : std::as_const(m_connections))
        cancelTimers(c);
}

void BrowserBridge::cancelTimers(const Connection &c) {
    if (c.helloDeadline)
        m_scheduler->cancel(c.helloDeadline);
    if (c.replyWatch)
        m_scheduler->cancel(c.replyWatch);
    if (c.followUp)
        m_scheduler->cancel(c.followUp);
}

QString BrowserBridge::familyName(BrowserFamily family) {
    return family == BrowserFamily::chromium ? QStringLiteral("Chromium") : QStringLiteral("Firefox");
}

std::optional<BrowserFamily> BrowserBridge::familyOfCaller(const QStringList &caller) {
    // A caller is Chromium when one argument is exactly the extension's origin, and Firefox when
    // one is the add-on id; the first argument that matches decides.
    const QString origin = QStringLiteral("chrome-extension://%1/").arg(QLatin1String(kChromiumExtensionId));
    for (const QString &argument : caller) {
        if (argument == origin)
            return BrowserFamily::chromium;
        if (argument == QLatin1String(kFirefoxAddonId))
            return BrowserFamily::firefox;
    }
    return std::nullopt;
}

void BrowserBridge::addLink(BrowserLink *link) {
    link->setParent(this);
    // Waiting for hellos is bounded too: the one waiting longest makes way, so a new browser always gets in.
    QList<int> waiting;
    // Only connections without a family count here, since those are still waiting for their hello.
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        if (!it->family)
            waiting.append(it.key());
    if (waiting.size() >= kMaxConnections) {
        // Ids only grow, so the smallest waiting id belongs to the earliest link. For example, at
        // the limit with waiting ids 3, 7 and 9, connection 3 is closed and dropped before the new
        // link gets the next id.
        const int oldest = *std::min_element(waiting.cbegin(), waiting.cend());
        if (BrowserLink *silent = m_connections.value(oldest).link)
            silent->close();
        drop(oldest);
    }
    const int id = m_nextConnection++;
    Connection c;
    c.link = link;
    c.profile.connection = id;
    // The deadline captures only the id, so it does nothing if the connection is gone by the time
    // it fires.
    c.helloDeadline = m_scheduler->after(kHelloSeconds, [this, id] { helloMissed(id); });
    m_connections.insert(id, c);
    connect(link, &BrowserLink::lineReceived, this, [this, id](const QByteArray &line) { received(id, line); });
    // Each closed link ends in drop, which cancels the connection's timers and deletes the link
    // later.
    connect(link, &BrowserLink::closed, this, [this, id] { drop(id); });
}

void BrowserBridge::helloMissed(int connection) {
    const auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return;
    // Cleared first so that drop's cancelTimers does not cancel the very timer that is firing now.
    it->helloDeadline = 0;
    // A connection that already has a family said hello in time and is kept.
    if (it->family)
        return;
    logOnce(QStringLiteral("silent"),
            QStringLiteral("⚠️ Browser bridge: closed a connection that did not say hello in time"));
    if (it->link)
        it->link->close();
    drop(connection);
}

void BrowserBridge::drop(int connection) {
    const auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return;
    cancelTimers(*it);
    // The family is read before the erase: only connections that said hello log their going and
    // emit signals.
    const std::optional<BrowserFamily> family = it->family;
    if (it->link)
        it->link->deleteLater();
    m_connections.erase(it);
    if (family) {
        Log::line(QStringLiteral("🌐 Browser disconnected (%1)").arg(familyName(*family)));
        Q_EMIT connectionsChanged();
        Q_EMIT tabsChanged(*family);
    }
}

bool BrowserBridge::isConnected(BrowserFamily family) const {
    // Asked at every browser poll: a table that once held connections keeps its buckets, and walking them all to
    // find none costs more than the poll.
    if (m_connections.isEmpty())
        return false;
    return std::any_of(m_connections.cbegin(), m_connections.cend(),
                       [family](const Connection &c) { return c.family == family; });
}

bool BrowserBridge::steeringAnswered(BrowserFamily family) const {
    // A family is answered only when it is connected and none of its connections still waits for a
    // steer reply. For example, after a steer is sent this stays false until handleReply removes
    // it from pending.
    return isConnected(family) &&
           std::none_of(m_connections.cbegin(), m_connections.cend(), [family](const Connection &c) {
               return c.family == family &&
                      std::any_of(c.pending.cbegin(), c.pending.cend(),
                                  [](const QString &command) { return command == QLatin1String("steer"); });
           });
}

QList<const BrowserBridge::Profile *> BrowserBridge::profiles(BrowserFamily family) const {
    QList<const Profile *> list;
    for (const Connection &c : m_connections)
        if (c.family == family && c.profile.hasState)
            list.append(&c.profile);
    // Most recently focused profile first; on equal focus order, the newer connection comes first.
    std::sort(list.begin(), list.end(), [](const Profile *a, const Profile *b) {
        return a->focusOrder != b->focusOrder ? a->focusOrder > b->focusOrder : a->connection > b->connection;
    });
    return list;
}

void BrowserBridge::refresh(BrowserFamily family) {
    for (Connection &c : m_connections)
        if (c.family == family)
            requestState(c, true);
}

void BrowserBridge::requestState(Connection &c, bool poll) {
    // One state request at a time per profile: whatever asks meanwhile is answered by one more request shortly
    // after the answer, so a burst of events (a thousand tabs opening) never floods the browser. Only the polls
    // count against a request left unanswered, and give it up after a few, so a lost reply never stops the pulls.
    if (c.followUp) {
        if (!poll)
            return;
        m_scheduler->cancel(c.followUp);
        c.followUp = 0;
    }
    // While a request is out, events only set stateWanted. Each poll raises the count, and once it
    // passes kStaleStateRequests the old request is given up and a fresh one is sent.
    if (c.unansweredStateRequests > 0) {
        c.stateWanted = true;
        if (!poll || ++c.unansweredStateRequests <= kStaleStateRequests)
            return;
    }
    c.unansweredStateRequests = 1;
    c.stateWanted = false;
    send(c, QStringLiteral("state"), {});
    watchStateReply(c);
}

void BrowserBridge::watchStateReply(Connection &c) {
    // At most one watch per connection: a watch that is already running re-arms itself when
    // answers keep coming.
    if (c.replyWatch)
        return;
    const int id = c.profile.connection;
    // The answer count when the watch starts lets it tell later whether any reply came in
    // meanwhile.
    const quint64 answers = c.stateAnswers;
    c.replyWatch = m_scheduler->after(kStateReplySeconds, [this, id, answers] {
        const auto it = m_connections.find(id);
        if (it == m_connections.end())
            return;
        it->replyWatch = 0;
        if (it->unansweredStateRequests == 0)
            return;
        if (it->stateAnswers != answers) {
            // Answers came, and another request is out: give that one its time.
            watchStateReply(*it);
            return;
        }
        if (!it->reportedSilence) {
            it->reportedSilence = true;
            Log::line(
                QStringLiteral("⚠️ Browser bridge: a %1 profile does not answer for its tabs; its tabs on blocked "
                               "sites are not redirected until it does")
                    .arg(familyName(it->profile.family)));
        }
        // Lost, most likely: what was asked for since is asked again, polls or not.
        it->unansweredStateRequests = 0;
        // A fresh request goes out only if something wanted state while the lost one was out.
        if (std::exchange(it->stateWanted, false))
            requestState(*it);
    });
}

void BrowserBridge::navigate(int connection, qint64 tabId, const QString &url) {
    const auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return;
    const qint64 id =
        send(*it, QStringLiteral("navigate"), {{QStringLiteral("tabId"), tabId}, {QStringLiteral("url"), url}});
    // Records which tab this request steers and counts navigations per tab. The tab's url events
    // are ignored until every one of those replies is back.
    it->pendingTabs.insert(id, tabId);
    ++it->navigating[tabId];
    // The stored URL changes at once, before the browser confirms it, so the next check already
    // sees the new address.
    for (BrowserWindow &window : it->profile.windows)
        for (BrowserTab &tab : window.tabs)
            if (tab.id == tabId)
                tab.url = url;
}

void BrowserBridge::closeTabs(int connection, const QList<qint64> &tabIds) {
    const auto it = m_connections.find(connection);
    if (it == m_connections.end() || tabIds.isEmpty())
        return;
    // Sent in chunks of kMaxCloseIds: if that limit were 100, then 250 ids would go out as 100,
    // 100 and 50.
    for (qsizetype start = 0; start < tabIds.size(); start += kMaxCloseIds) {
        QJsonArray ids;
        for (const qint64 id : tabIds.mid(start, kMaxCloseIds))
            ids.append(id);
        send(*it, QStringLiteral("close"), {{QStringLiteral("tabIds"), ids}});
    }
    for (BrowserWindow &window : it->profile.windows)
        window.tabs.removeIf([&](const BrowserTab &tab) { return tabIds.contains(tab.id); });
}

void BrowserBridge::setSteering(BrowserFamily family, const QStringList &domains, const QString &landingURL) {
    // Domains beyond kMaxSteeringDomains are cut before duplicates are removed, so fewer than the
    // limit may remain. An empty list clears the landing address too.
    Steering steering{domains.mid(0, kMaxSteeringDomains), domains.isEmpty() ? QString() : landingURL};
    steering.domains.removeDuplicates();
    // Kept per family so that a profile connecting later receives it from handleHello.
    m_steering.insert(static_cast<int>(family), steering);
    for (Connection &c : m_connections)
        if (c.family == family)
            sendSteering(c);
}

void BrowserBridge::sendSteering(Connection &c) {
    const auto it = m_steering.constFind(static_cast<int>(c.profile.family));
    if (it == m_steering.cend())
        return;
    send(c, QStringLiteral("steer"),
         {{QStringLiteral("domains"), QJsonArray::fromStringList(it->domains)},
          {QStringLiteral("landing"), it->landingURL}});
}

qint64 BrowserBridge::send(Connection &c, const QString &command, QJsonObject arguments) {
    const qint64 id = m_nextRequest++;
    arguments.insert(QStringLiteral("id"), id);
    arguments.insert(QStringLiteral("cmd"), command);
    c.pending.insert(id, command);
    // state and steer leave lastCommand alone: only commands that change tabs can make an earlier
    // state outdated.
    if (command != QLatin1String("state") && command != QLatin1String("steer"))
        c.lastCommand = id;
    // The id enters pending even when no link is left to carry the line.
    if (c.link)
        c.link->sendLine(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    return id;
}

void BrowserBridge::logErrorReply(const QString &command, const QJsonObject &message) {
    // The error is cut to 200 characters before it is compared or logged.
    const QString error = message.value(QStringLiteral("error")).toString().left(200);
    if (isGoneTabError(error))
        return;
    // One line per kind: the same complaint about another tab or request is the same kind.
    static const QRegularExpression number(QStringLiteral("\\d+"));
    // Digits are stripped, so errors that differ only in a tab or request number give one key.
    const QString key =
        QStringLiteral("error:") + command + QLatin1Char(':') + QString(error).replace(number, QString());
    // Once kMaxErrorKinds kinds have been logged, new kinds are not logged at all.
    if (m_logged.contains(key) || m_errorKinds >= kMaxErrorKinds)
        return;
    ++m_errorKinds;
    logOnce(key, QStringLiteral("⚠️ Browser bridge: the extension refused a %1 command: %2")
                     .arg(Log::printable(command), Log::printable(error)));
}

void BrowserBridge::logOnce(const QString &key, const QString &line) {
    if (m_logged.contains(key))
        return;
    // m_logged only grows; the one exception is "syntax", which handleHello removes.
    m_logged.insert(key);
    Log::line(line);
}

void BrowserBridge::received(int connection, const QByteArray &line) {
    const auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return;
    Connection &c = *it;
    // An over-long line is dropped before parsing, and the connection stays open.
    if (line.size() > kMaxLineBytes) {
        logOnce(QStringLiteral("size"),
                QStringLiteral("⚠️ Browser bridge: a message over the size limit was dropped"));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        logOnce(QStringLiteral("syntax"),
                QStringLiteral("⚠️ Browser bridge: a message that is not a JSON object was "
                               "dropped"));
        return;
    }
    const QJsonObject message = document.object();
    // Until a hello is accepted, every message is read as the hello; one that fails closes the
    // connection.
    if (!c.family) {
        handleHello(c, message);
        return;
    }
    // A message with an event key is an event; anything else is taken as a reply to one of our
    // ids.
    if (message.contains(QStringLiteral("event")))
        handleEvent(c, message);
    else
        handleReply(c, message);
}

void BrowserBridge::handleHello(Connection &c, const QJsonObject &message) {
    QStringList caller;
    const QJsonValue callerValue = message.value(QStringLiteral("caller"));
    // A message of another type, or one without a caller array, leaves caller empty, and an empty
    // caller matches no family.
    if (message.value(QStringLiteral("type")).toString() == QLatin1String("hello") && callerValue.isArray())
        for (const QJsonValue &argument : callerValue.toArray())
            caller.append(argument.toString());
    const std::optional<BrowserFamily> family = familyOfCaller(caller);
    const int id = c.profile.connection;
    if (!family) {
        logRefusal(
            QStringLiteral("⚠️ Browser bridge: refused a connection that is not from the Halvane extension"));
        if (c.link)
            c.link->close();
        drop(id);
        return;
    }
    // Counts only identified connections, so this one, which has no family yet, is not counted.
    const auto browsers = std::count_if(m_connections.cbegin(), m_connections.cend(),
                                        [](const Connection &other) { return other.family.has_value(); });
    if (browsers >= kMaxConnections) {
        logOnce(QStringLiteral("full"),
                QStringLiteral("⚠️ Browser bridge: too many browser connections, one refused"));
        if (c.link)
            c.link->close();
        drop(id);
        return;
    }
    if (c.helloDeadline) {
        m_scheduler->cancel(c.helloDeadline);
        c.helloDeadline = 0;
    }
    c.family = family;
    c.profile.family = *family;
    Log::line(QStringLiteral("🌐 Browser connected (%1)").arg(familyName(*family)));
    // The syntax warning can be logged again once per new browser connection.
    m_logged.remove(QStringLiteral("syntax"));
    // Whatever the extension sent before its host reached us is lost: start from its whole state.
    requestState(c);
    sendSteering(c);
    Q_EMIT connectionsChanged();
}

void BrowserBridge::handleReply(Connection &c, const QJsonObject &message) {
    const std::optional<qint64> id = integerOf(message.value(QStringLiteral("id")));
    // Replies to unknown ids, or to ids already answered, are ignored.
    if (!id || !c.pending.contains(*id))
        return;
    const QString command = c.pending.take(*id);
    const bool ok = message.value(QStringLiteral("ok")).toBool();
    if (!ok)
        logErrorReply(command, message);
    if (command != QLatin1String("state")) {
        // A command that failed (its tab closed meanwhile) changes nothing; the next check sees the truth.
        if (const auto tab = c.pendingTabs.find(*id); tab != c.pendingTabs.end()) {
            // When a tab's navigation count reaches zero, its url events are heeded again.
            if (--c.navigating[*tab] <= 0)
                c.navigating.remove(*tab);
            c.pendingTabs.erase(tab);
        }
        // A state that was held back as outdated is requested once no command other than state is
        // pending.
        if (c.stateOutdated && c.pendingTabs.isEmpty() &&
            std::none_of(c.pending.cbegin(), c.pending.cend(),
                         [](const QString &p) { return p != QLatin1String("state"); })) {
            c.stateOutdated = false;
            requestState(c);
        }
        return;
    }
    // Any state reply, ok or not, ends the unanswered run and counts as an answer for the reply
    // watch.
    c.unansweredStateRequests = 0;
    ++c.stateAnswers;
    const bool wanted = std::exchange(c.stateWanted, false);
    takeState(c, *id, ok, message);
    // Everything asked for while this request was out is covered by one follow-up request.
    if (wanted)
        followUp(c);
}

void BrowserBridge::followUp(Connection &c) {
    // Changes went on while the answer was built: one whole state a moment later takes in all that follow, where
    // one per answer would keep a browser with a thousand tabs busy listing them.
    if (c.followUp)
        return;
    const int id = c.profile.connection;
    c.followUp = m_scheduler->after(kStateFollowUpSeconds, [this, id] {
        const auto it = m_connections.find(id);
        if (it == m_connections.end())
            return;
        it->followUp = 0;
        requestState(*it);
    });
}

void BrowserBridge::takeState(Connection &c, qint64 id, bool ok, const QJsonObject &message) {
    if (!ok)
        return;
    // Ids rise in send order, so a state id below lastCommand was sent before that command. For
    // example, state 11 answered after navigate 12 is outdated.
    if (id < c.lastCommand) {
        // Asked for before our last command: it may show tabs as they were. Ask again once the commands are done.
        c.stateOutdated = true;
        if (c.pendingTabs.isEmpty() && std::none_of(c.pending.cbegin(), c.pending.cend(),
                                                    [](const QString &p) { return p != QLatin1String("state"); })) {
            c.stateOutdated = false;
            requestState(c);
        }
        return;
    }
    // The old state is copied so tabsChanged fires only on the first state or when the windows or
    // front window really changed.
    const QList<BrowserWindow> before = c.profile.windows;
    const qint64 frontBefore = c.profile.frontWindow;
    const bool hadState = c.profile.hasState;
    if (!applyState(c, message.value(QStringLiteral("state")).toObject())) {
        logOnce(QStringLiteral("state"),
                QStringLiteral("⚠️ Browser bridge: a tab list that is not valid was dropped"));
        return;
    }
    if (!hadState || before != c.profile.windows || frontBefore != c.profile.frontWindow)
        Q_EMIT tabsChanged(c.profile.family);
}

bool BrowserBridge::applyState(Connection &c, const QJsonObject &state) {
    const QJsonValue windowsValue = state.value(QStringLiteral("windows"));
    // One malformed window or tab rejects the whole state, and the previous state stays unchanged.
    if (!windowsValue.isArray())
        return false;
    QList<BrowserWindow> windows;
    bool anyFocused = false;
    int tabCount = 0;
    for (const QJsonValue &windowValue : windowsValue.toArray()) {
        const QJsonObject w = windowValue.toObject();
        const std::optional<qint64> windowId = integerOf(w.value(QStringLiteral("id")));
        const QJsonValue tabsValue = w.value(QStringLiteral("tabs"));
        if (!windowId || !tabsValue.isArray())
            return false;
        BrowserWindow window{*windowId, {}};
        for (const QJsonValue &tabValue : tabsValue.toArray()) {
            const QJsonObject t = tabValue.toObject();
            const std::optional<qint64> tabId = integerOf(t.value(QStringLiteral("id")));
            const std::optional<QString> url = urlOf(t.value(QStringLiteral("url")));
            // More than kMaxTabsPerProfile tabs, counted across all windows, rejects the state.
            if (!tabId || !url || ++tabCount > kMaxTabsPerProfile)
                return false;
            // A new state resets steered to false for every tab.
            window.tabs.append({*tabId, *url, visitOf(t), false});
        }
        anyFocused = anyFocused || w.value(QStringLiteral("focused")).toBool();
        windows.append(window);
    }
    const std::optional<qint64> front = integerOf(state.value(QStringLiteral("front")));
    c.profile.windows = windows;
    // Without a valid front id, the first window counts as front, or -1 when there are no windows.
    c.profile.frontWindow = front.value_or(windows.isEmpty() ? -1 : windows.first().id);
    // Focus order advances on the first state or when any window reports focus, which moves this
    // profile to the top of profiles().
    if (!c.profile.hasState || anyFocused)
        c.profile.focusOrder = ++m_focusCounter;
    c.profile.hasState = true;
    return true;
}

void BrowserBridge::handleEvent(Connection &c, const QJsonObject &message) {
    const QString event = message.value(QStringLiteral("event")).toString();
    if (event == QLatin1String("changed")) {
        requestState(c);
        return;
    }
    if (event == QLatin1String("focus")) {
        const std::optional<qint64> windowId = integerOf(message.value(QStringLiteral("windowId")));
        // A missing or negative window id is ignored.
        if (!windowId || *windowId < 0)
            return;
        c.profile.frontWindow = *windowId;
        c.profile.focusOrder = ++m_focusCounter;
        // The signal waits for a first state, since profiles() lists only profiles that have one.
        if (c.profile.hasState)
            Q_EMIT tabsChanged(c.profile.family);
        return;
    }
    if (event != QLatin1String("url"))
        return;
    const QJsonObject tab = message.value(QStringLiteral("tab")).toObject();
    const std::optional<qint64> tabId = integerOf(tab.value(QStringLiteral("id")));
    const std::optional<QString> url = urlOf(tab.value(QStringLiteral("url")));
    if (!tabId || !url)
        return;
    BrowserTab *known = nullptr;
    for (BrowserWindow &window : c.profile.windows)
        for (BrowserTab &tab : window.tabs)
            if (tab.id == *tabId)
                known = &tab;
    if (!known) {
        // A tab we have not seen yet: its place comes with the whole state.
        requestState(c);
        return;
    }
    const qint64 visit = visitOf(tab);
    const bool steered = message.value(QStringLiteral("steered")).toBool();
    // A report that matches the stored tab in URL, visit and steered changes nothing and emits no
    // signal.
    if (known->url == *url && known->visit == visit && known->steered == steered)
        return;
    // While a navigation of ours is on its way the old page's late reports are passed over; a visit the browser
    // itself steers is news whatever we sent.
    if (c.navigating.contains(*tabId) && !steered)
        return;
    // The stored tab is patched in place; no new state request is needed.
    known->url = *url;
    known->visit = visit;
    known->steered = steered;
    Q_EMIT tabsChanged(c.profile.family);
}

} // namespace halvane

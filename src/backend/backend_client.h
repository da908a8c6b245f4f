#pragma once

#include "backend/backend_config.h"
#include "platform/scheduler.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

namespace halvane {

class Clock;
class SecretStore;

// The backend's record of a user; the app reads its identifier and e-mail address.
struct BackendUser {
    QUuid id;
    std::optional<QString> email;

    bool operator==(const BackendUser &) const = default;
};

// A signed-in session. Kept in the secret store, never in the settings file and never logged.
struct BackendSession {
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;
    BackendUser user;
};

struct BackendError {
    QString description;     // for the user
    QString fullDescription; // for the log: never holds a token, a password or a callback's query
    int httpStatus = 0;      // 0 when no HTTP answer came
    bool noSession = false;  // nobody is signed in (or no backend is configured)
    QString code;            // the answer's own error code, e.g. "23505" for a row that is already stored
    std::optional<qint64> retryAfterSeconds; // the answer's Retry-After, in whole seconds from its arrival
};

template <typename T> struct BackendResult {
    std::optional<T> value;
    BackendError error;

    bool ok() const { return value.has_value(); }
    static BackendResult success(T v) { return {std::move(v), {}}; }
    static BackendResult failure(BackendError e) { return {std::nullopt, std::move(e)}; }
};

using BackendDone = BackendResult<std::monostate>;

// Either a signed-in session, or (when the backend asks for a confirmation mail first) only the new user.
struct SignUpOutcome {
    BackendUser user;
    std::optional<BackendSession> session;
};

// What came back for a request whose status and body the caller interprets itself.
struct HttpReply {
    bool transportOk = false;
    QString transportError;     // the network layer's description when transportOk is false
    QString transportErrorFull; // with the error code, for the log
    std::optional<int> status;  // absent when the answer was not HTTP
    QByteArray body;
    std::optional<qint64> retryAfterSeconds;
};

// Our client for the backend's REST API (auth, table insert, functions), Supabase-compatible. It keeps the
// signed-in session in the secret store, refreshes it before it expires and completes browser sign-ins (PKCE with a
// state value) only for flows this process started. Without a configured backend nothing leaves the machine: every
// call fails at once.
class BackendClient final : public QObject {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl &)>;
    template <typename T> using Completion = std::function<void(BackendResult<T>)>;

    static constexpr const char *redirectURL = "halvane://auth/callback";

    BackendClient(BackendConfig config, SecretStore &secrets, const Clock &clock, Scheduler &scheduler,
                  QObject *parent = nullptr);
    ~BackendClient() override;

    const BackendConfig &config() const { return m_config; }
    const Clock &clock() const { return m_clock; }
    // True once a session was kept in memory only because the secret store has nowhere to keep it.
    bool sessionIsForThisRunOnly() const { return m_sessionForThisRunOnly; }
    bool isConfigured() const { return m_config.isConfigured(); }
    // The system browser; the application sets QDesktopServices::openUrl (the core has no GUI).
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    void setRequestTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    void setBrowserSignInTimeout(double seconds) { m_browserTimeout = seconds; }

    // The stored session, refreshed first when it is about to expire; an error when there is none.
    void currentSession(Completion<BackendSession> done);
    void signUp(const QString &email, const QString &password, Completion<SignUpOutcome> done);
    void signIn(const QString &email, const QString &password, Completion<BackendSession> done);
    // Opens the provider's sign-in page in the browser; completes when the matching callback has been exchanged
    // for a session (through sessionFromUrl), when opening fails, or when the browser never comes back.
    void signInWithOAuth(const QString &provider, Completion<BackendSession> done);
    // Abandons every browser sign-in still waiting: each completes with an error, and a late callback for one of
    // them is no longer accepted.
    void cancelBrowserSignIns();
    // Completes a browser sign-in from its callback URL. Only a callback whose state belongs to a flow this
    // process started is accepted, and only once.
    void sessionFromUrl(const QUrl &url, Completion<BackendSession> done);
    // Ends every session of the user on the server. The local session is removed whatever the server answers.
    void signOut(Completion<std::monostate> done);
    void resetPasswordForEmail(const QString &email, Completion<std::monostate> done);
    // Inserts one row as the signed-in user, asking for no returned row.
    void insert(const QString &table, const QJsonObject &row, Completion<std::monostate> done);
    // The same, only while `user` is the one signed in: with anyone else, or once a sign-out has begun, nothing is
    // sent and the call fails as signed out.
    void insertAs(const QUuid &user, const QString &table, const QJsonObject &row, Completion<std::monostate> done);

    // A request to the backend with the project key; the caller reads status and body itself.
    QNetworkRequest request(const QString &path, const QString &query = {}) const;
    void send(QNetworkRequest request, const QByteArray &body, std::function<void(HttpReply)> done);

    // A Retry-After value (seconds, or an HTTP date) as whole seconds from `now`, rounded up; nothing when it is
    // neither.
    static std::optional<qint64> parseRetryAfter(const QByteArray &value, const QDateTime &now);
    // The localised text for a failed answer: the best message in its JSON body, else a generic one.
    static BackendError errorFrom(const HttpReply &reply, const QString &what);
    static std::optional<BackendSession> parseSession(const QJsonObject &object, const QDateTime &now);
    static std::optional<BackendUser> parseUser(const QJsonValue &value);
    static QJsonObject sessionToJson(const BackendSession &session);

Q_SIGNALS:
    // A session was adopted and lives only in this run's memory (no keyring).
    void sessionKeptForThisRunOnly();
    // The backend answered a request, with anything but a server error: it can be reached.
    void answered();

private:
    struct PendingBrowserSignIn {
        QString verifier;
        Completion<BackendSession> done;
        Scheduler::TaskId timeout = 0;
        quint64 order = 0;
    };

    void postAuth(const QString &path, const QString &query, const QJsonObject &body, const QString &accessToken,
                  std::function<void(HttpReply)> done);
    void loadStored(std::function<void()> then);
    void refresh(std::function<void(BackendResult<BackendSession>)> done);
    void finishWaiters(const BackendResult<BackendSession> &result);
    void adopt(const BackendSession &session);
    void forget();
    BackendResult<BackendSession> sessionFrom(const HttpReply &reply, const QString &what) const;
    void sessionRequest(const QString &query, const QJsonObject &body, Completion<BackendSession> done);
    void resolveBrowserSignIn(const QString &state, const BackendResult<BackendSession> &result);

    BackendConfig m_config;
    SecretStore &m_secrets;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    QNetworkAccessManager *m_network;
    UrlOpener m_openUrl;
    int m_timeoutMs = 30000;
    // A browser that never comes back ends the sign-in after five minutes.
    double m_browserTimeout = 300;

    bool m_loaded = false;
    bool m_loading = false;
    std::vector<std::function<void()>> m_afterLoad;
    std::optional<BackendSession> m_session;
    quint64 m_generation = 0; // bumped whenever the session is replaced or dropped
    bool m_sessionForThisRunOnly = false;
    bool m_refreshing = false;
    std::vector<Completion<BackendSession>> m_waiters;

    QHash<QString, PendingBrowserSignIn> m_browserSignIns;
    quint64 m_nextOrder = 0;
    quint64 m_signOuts = 0; // sign-outs begun so far
};

} // namespace halvane

#pragma once

#include "local_backend_secrets.h"
#include "local_backend_store.h"
#include "password_check_gate.h"
#include "password_hasher.h"
#include "sign_in_limiter.h"
#include "sign_in_triage.h"

#include "http_request.h"
#include "http_responder.h"
#include "http_response.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class AccessTokenSigner;
class Clock;
class LocalHttpServer;
class Scheduler;

// A local stand-in for the hosted backend: the authentication, table and function calls the app makes, over
// HTTP on 127.0.0.1 only, with its users and rows in SQLite.
class LocalBackendServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString dataDir;
        std::optional<QString> anonKey;
        int passwordIterations = PasswordHasher::defaultIterations;
        // Room for a crowd of local clients beside the user's own (see the front's cap).
        int maxConnections = 512;
        int idleTimeoutMs = 30000;
        int requestDeadlineMs = 10000;
        qsizetype maxBodyBytes = 1024 * 1024;
        int passwordThreads = 0; // 0: half the cores, at least two
        // Password checks waiting for a thread; more are answered 429 at once, except a sign-in of an account with
        // few failures, which no other account's load turns away.
        int maxWaitingPasswordChecks = 8;
        SignInLimiter::Limits signInLimits;
        // A used refresh token may come back this long after its use (a client retrying a lost answer) and gets
        // the token that replaced it; later, its return ends the session.
        int refreshTokenReuseIntervalSeconds = 10;
        // Where a browser sign-in without its own redirect address ends.
        QString siteUrl = QStringLiteral("halvane://auth/callback");
        // Seams for tests: told where each sign-in's password check waits, before it is handed to the gate; and run
        // on the gate's thread before each password check or hashing.
        std::function<void(PasswordCheckGate::Lane lane, int rank)> signInPlaced;
        std::function<void()> beforePasswordWork;
    };

    static constexpr qint64 accessTokenLifetime = 3600;
    static constexpr qint64 authCodeLifetime = 300;

    // Connection timers run on the scheduler.
    LocalBackendServer(Options options, const Clock &clock, Scheduler &scheduler, QObject *parent = nullptr);
    ~LocalBackendServer() override;

    // Creates the data directory, reads or makes the keys and opens the database.
    bool open(QString *error);
    // 0 picks a free port; returns the port, or 0 when it cannot listen.
    quint16 listen(quint16 port);

    QUrl baseUrl() const;
    int openConnections() const;
    QString anonKey() const { return m_secrets.anonKey; }
    LocalBackendStore &store() { return m_store; }

    // $XDG_DATA_HOME/halvane.
    static QString defaultDataDir();
    static QString databaseFileName() { return QStringLiteral("local-backend.sqlite"); }
    // Sets "backendURL" and "backendAnonKey" in the app's config file, keeping its other keys. A file that exists
    // but is not a JSON object is left untouched and reported.
    static bool writeAppConfig(const QString &path, const QUrl &backendUrl, const QString &anonKey, QString *error);

private:
    struct Principal {
        QString userId;
        QString email;
        QString sessionId;
    };

    enum class AuthFailure { NoToken, BadToken, Expired, SessionGone };

    void route(const HttpRequest &request, const HttpResponder &responder);
    HttpResponse preflight(const HttpRequest &request) const;
    std::optional<HttpResponse> checkApiKey(const HttpRequest &request) const;
    std::optional<Principal> authenticate(const HttpRequest &request, AuthFailure *failure = nullptr);
    static HttpResponse authFailure(AuthFailure failure);
    qint64 nowSeconds() const;

    // The authentication endpoints and their sessions, in local_backend_auth_endpoints.cpp.
    QJsonObject userJson(const LocalBackendStore::User &user) const;
    // A new refresh token of the session and the session's answer with it.
    QJsonObject issueSession(const LocalBackendStore::User &user, const QString &sessionId);
    // A new access token with the given refresh token.
    QJsonObject sessionJson(const LocalBackendStore::User &user, const QString &sessionId,
                            const QByteArray &refreshToken);
    QJsonObject startSession(const LocalBackendStore::User &user);
    // The caller's session for the endpoints that need one (key and token checked), or the answer that refuses it.
    std::optional<Principal> signedIn(const HttpRequest &request, HttpResponse *refusal);

    // Password work runs off this thread through the gate; these answer through the responder when it is done.
    // `timedOnly`: the outcome does not hang on the work, only the answer's time must not tell so.
    void runPasswordWork(PasswordCheckGate::Lane lane, int rank, bool timedOnly, const HttpResponder &responder,
                         std::function<void()> work, std::function<HttpResponse()> finish,
                         std::function<HttpResponse()> busy);
    void signUp(const HttpRequest &request, const HttpResponder &responder);
    void token(const HttpRequest &request, const HttpResponder &responder);
    void passwordGrant(const HttpRequest &request, const QJsonObject &body, const HttpResponder &responder);
    // Answers `right(user)` when the password is the user's, else `wrong()`, or `limited(seconds)` when the client
    // must wait before trying again; the hash is checked off this thread.
    void checkPassword(const HttpRequest &request, const QString &email, const QString &password,
                       const HttpResponder &responder, std::function<HttpResponse()> wrong,
                       std::function<HttpResponse(const LocalBackendStore::User &)> right,
                       std::function<HttpResponse(qint64)> limited);
    HttpResponse refreshGrant(const QJsonObject &body);
    HttpResponse pkceGrant(const QJsonObject &body);
    HttpResponse user(const HttpRequest &request);
    HttpResponse logout(const HttpRequest &request);
    HttpResponse recover(const HttpRequest &request);
    HttpResponse authorizePage(const HttpRequest &request);
    void authorizeChoice(const HttpRequest &request, const HttpResponder &responder);

    // The data endpoints.
    HttpResponse insertFocusSessions(const HttpRequest &request);
    HttpResponse aiProxy(const HttpRequest &request);

    Options m_options;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    LocalBackendSecrets m_secrets;
    QString m_unknownUserHash;
    std::unique_ptr<AccessTokenSigner> m_signer;
    LocalBackendStore m_store;
    std::unique_ptr<LocalHttpServer> m_http;
    SignInLimiter m_limiter;
    SignInTriage m_triage;
    std::unique_ptr<PasswordCheckGate> m_gate;
};

} // namespace halvane

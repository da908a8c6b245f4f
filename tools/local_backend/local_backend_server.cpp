#include "local_backend_server.h"

#include "access_token_signer.h"
#include "limited_tcp_server.h"
#include "task_recommender.h"

#include "platform/clock.h"
#include "platform/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

namespace {

using Status = QHttpServerResponse::StatusCode;

// Runs `work` on the thread pool, then `finish` with its result on the context's thread (where the database
// lives), and answers through the held responder while the connection still exists. (A pending QFuture answer
// crashes Qt 6.4's server, so slow answers go through the responder.)
template <typename Work, typename Finish>
void answerOffThread(QObject *context, QPointer<QTcpSocket> socket, QHttpServerResponder &&responder, Work work,
                     Finish finish) {
    using Result = std::invoke_result_t<Work>;
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, held, socket, finish = std::move(finish)]() mutable {
                         const QHttpServerResponse response = finish(watcher->result());
                         if (socket && socket->state() == QAbstractSocket::ConnectedState)
                             response.write(std::move(*held));
                         watcher->deleteLater();
                     });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

void answer(QHttpServerResponder &&responder, const QHttpServerResponse &response) {
    response.write(std::move(responder));
}

QHttpServerResponse json(const QJsonObject &object, Status status = Status::Ok) {
    QHttpServerResponse response(object, status);
    response.addHeader("Cache-Control", "no-store");
    return response;
}

// Error bodies of the authentication service carry the code under "error" and the text under both names clients
// read.
QHttpServerResponse authError(Status status, const QString &code, const QString &message) {
    return json({{QStringLiteral("error"), code},
                 {QStringLiteral("error_description"), message},
                 {QStringLiteral("msg"), message}},
                status);
}

QHttpServerResponse restError(Status status, const QString &code, const QString &message) {
    return json({{QStringLiteral("code"), code},
                 {QStringLiteral("message"), message},
                 {QStringLiteral("details"), QJsonValue::Null},
                 {QStringLiteral("hint"), QJsonValue::Null}},
                status);
}

QHttpServerResponse invalidCredentials() {
    return authError(Status::BadRequest, QStringLiteral("invalid_grant"), QStringLiteral("Invalid login credentials"));
}

std::optional<QJsonObject> jsonObjectBody(const QHttpServerRequest &request) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QHttpServerResponse badJson() {
    return authError(Status::BadRequest, QStringLiteral("bad_json"), QStringLiteral("Could not read the JSON body"));
}

QByteArray randomToken(int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return AccessTokenSigner::base64Url(data);
}

// Refresh tokens and sign-in codes are kept only as hashes: a copy of the database signs nobody in.
QByteArray storedHash(const QByteArray &secret) {
    return QCryptographicHash::hash(secret, QCryptographicHash::Sha256);
}

QString normalizedEmail(const QString &email) {
    return email.trimmed().toLower();
}

bool plausibleEmail(const QString &email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at == email.lastIndexOf(QLatin1Char('@')) && at < email.size() - 1 && email.size() <= 254 &&
           !email.contains(QLatin1Char(' '));
}

QString pkceChallengeOf(const QString &verifier) {
    return QString::fromLatin1(
        AccessTokenSigner::base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)));
}

// The parameters of one browser sign-in, carried from the authorize page to its form's answer.
struct AuthorizeFlow {
    QString redirectTo;
    QString codeChallenge;
    QString state;
};

std::optional<AuthorizeFlow> authorizeFlow(const QUrlQuery &query, QString *error) {
    const auto get = [&](const char *key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    if (get("provider") != QStringLiteral("google")) {
        *error = QStringLiteral("Unsupported provider: provider is not enabled");
        return std::nullopt;
    }
    AuthorizeFlow flow{get("redirect_to"), get("code_challenge"), get("state")};
    if (!flow.redirectTo.startsWith(QStringLiteral("halvane://"))) {
        *error = QStringLiteral("redirect_to must be a halvane:// address");
        return std::nullopt;
    }
    if (flow.codeChallenge.size() < 43 || flow.codeChallenge.size() > 128 ||
        get("code_challenge_method").compare(QStringLiteral("s256"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("A code_challenge with code_challenge_method s256 is required");
        return std::nullopt;
    }
    return flow;
}

QByteArray authorizeHtml(const AuthorizeFlow &flow, const QList<LocalBackendStore::User> &users,
                         const QString &notice) {
    const auto attr = [](const QString &v) { return v.toHtmlEscaped(); };
    QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in - Halvane local backend</title>"
        "<style>body{font-family:sans-serif;max-width:28em;margin:3em auto}label{display:block;margin:.4em 0}"
        ".notice{color:#b00}</style></head><body><h1>Choose an account</h1>"
        "<p>This local page stands in for Google sign-in.</p>");
    if (!notice.isEmpty())
        html += QStringLiteral("<p class=\"notice\">") + notice.toHtmlEscaped() + QStringLiteral("</p>");
    if (users.isEmpty()) {
        html += QStringLiteral("<p>No local accounts exist yet. Sign up in Halvane first.</p></body></html>");
        return html.toUtf8();
    }
    html += QStringLiteral("<form method=\"post\" action=\"/auth/v1/authorize\">");
    bool first = true;
    for (const LocalBackendStore::User &user : users) {
        html += QStringLiteral("<label><input type=\"radio\" name=\"email\" value=\"%1\"%2> %3</label>")
                    .arg(attr(user.email), first ? QStringLiteral(" checked") : QString(), user.email.toHtmlEscaped());
        first = false;
    }
    html += QStringLiteral("<label>Password <input type=\"password\" name=\"password\" required></label>");
    const QList<QPair<QString, QString>> hidden = {{QStringLiteral("provider"), QStringLiteral("google")},
                                                   {QStringLiteral("redirect_to"), flow.redirectTo},
                                                   {QStringLiteral("code_challenge"), flow.codeChallenge},
                                                   {QStringLiteral("code_challenge_method"), QStringLiteral("s256")},
                                                   {QStringLiteral("state"), flow.state}};
    for (const auto &[name, value] : hidden)
        html += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">").arg(name, attr(value));
    html += QStringLiteral("<button type=\"submit\">Continue</button></form></body></html>");
    return html.toUtf8();
}

QHttpServerResponse htmlPage(const QByteArray &html, Status status = Status::Ok) {
    QHttpServerResponse response(QByteArrayLiteral("text/html; charset=utf-8"), html, status);
    response.addHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    response.addHeader("X-Frame-Options", "DENY");
    response.addHeader("Referrer-Policy", "no-referrer");
    response.addHeader("Cache-Control", "no-store");
    return response;
}

// Form bodies encode blanks as '+', which QUrlQuery leaves alone.
QUrlQuery formBody(const QByteArray &body) {
    QByteArray text = body;
    text.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(text));
}

// Columns of "focus_sessions" and the JSON kind each accepts.
enum class Column { Uuid, Timestamp, Integer, OptionalText, TextList };
const QList<QPair<QString, Column>> &focusSessionColumns() {
    static const QList<QPair<QString, Column>> columns = {
        {QStringLiteral("id"), Column::Uuid},
        {QStringLiteral("user_id"), Column::Uuid},
        {QStringLiteral("started_at"), Column::Timestamp},
        {QStringLiteral("ended_at"), Column::Timestamp},
        {QStringLiteral("duration_seconds"), Column::Integer},
        {QStringLiteral("anchor_text"), Column::OptionalText},
        {QStringLiteral("distractions_blocked"), Column::Integer},
        {QStringLiteral("blocked_apps"), Column::TextList},
        {QStringLiteral("blocked_sites"), Column::TextList},
        {QStringLiteral("tasks_completed"), Column::Integer},
        {QStringLiteral("tasks_total"), Column::Integer},
        {QStringLiteral("drift_count"), Column::Integer},
        {QStringLiteral("steps_completed"), Column::Integer},
        {QStringLiteral("total_steps"), Column::Integer},
    };
    return columns;
}

// A time stamp without a zone is read as UTC, as the hosted database does; it is stored in UTC with a "Z".
std::optional<QString> normalizedTimestamp(const QString &text) {
    QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!instant.isValid())
        return std::nullopt;
    if (instant.timeSpec() == Qt::LocalTime)
        instant.setTimeZone(QTimeZone::utc());
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// Checks one row and brings it to its stored form; nothing (and `error` set) when the row is not acceptable.
std::optional<QJsonObject> focusSessionRow(const QJsonValue &value, QHttpServerResponse *error) {
    if (!value.isObject()) {
        *error = restError(Status::BadRequest, QStringLiteral("PGRST102"), QStringLiteral("Row is not a JSON object"));
        return std::nullopt;
    }
    QJsonObject row = value.toObject();
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        const bool known = std::any_of(focusSessionColumns().cbegin(), focusSessionColumns().cend(),
                                       [&](const auto &column) { return column.first == it.key(); });
        if (!known) {
            *error = restError(
                Status::BadRequest, QStringLiteral("PGRST204"),
                QStringLiteral("Could not find the '%1' column of 'focus_sessions' in the schema cache").arg(it.key()));
            return std::nullopt;
        }
    }
    if (!row.contains(QStringLiteral("id")))
        row.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    for (const auto &[name, kind] : focusSessionColumns()) {
        const QJsonValue field = row.value(name);
        const auto invalid = [&, name = name] {
            *error = restError(Status::BadRequest, QStringLiteral("22P02"),
                               QStringLiteral("invalid input syntax for column \"%1\"").arg(name));
            return std::nullopt;
        };
        if (field.isUndefined() || field.isNull()) {
            if (kind == Column::OptionalText)
                continue;
            *error = restError(Status::BadRequest, QStringLiteral("23502"),
                               QStringLiteral("null value in column \"%1\" of relation \"focus_sessions\" violates "
                                              "not-null constraint")
                                   .arg(name));
            return std::nullopt;
        }
        switch (kind) {
        case Column::Uuid: {
            const QUuid uuid = QUuid::fromString(field.toString());
            if (!field.isString() || uuid.isNull() || field.toString().size() != 36)
                return invalid();
            row.insert(name, uuid.toString(QUuid::WithoutBraces));
            break;
        }
        case Column::Timestamp: {
            const auto stamp = field.isString() ? normalizedTimestamp(field.toString()) : std::nullopt;
            if (!stamp)
                return invalid();
            row.insert(name, *stamp);
            break;
        }
        case Column::Integer: {
            const double number = field.toDouble();
            if (!field.isDouble() || number != std::floor(number) || std::abs(number) > 9.0e15)
                return invalid();
            break;
        }
        case Column::OptionalText:
            if (!field.isString())
                return invalid();
            break;
        case Column::TextList: {
            const QJsonArray items = field.toArray();
            if (!field.isArray() ||
                std::any_of(items.begin(), items.end(), [](const QJsonValue &v) { return !v.isString(); }))
                return invalid();
            break;
        }
        }
    }
    return row;
}

} // namespace

LocalBackendServer::LocalBackendServer(Options options, const Clock &clock, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_clock(clock) {
    addRoutes();
}

LocalBackendServer::~LocalBackendServer() = default;

QString LocalBackendServer::defaultDataDir() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("halvane"));
}

bool LocalBackendServer::open(QString *error) {
    QDir dir(m_options.dataDir);
    if (!dir.exists()) {
        if (!QDir().mkpath(m_options.dataDir)) {
            *error = QStringLiteral("cannot create %1").arg(m_options.dataDir);
            return false;
        }
        QFile::setPermissions(m_options.dataDir,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    auto secrets = LocalBackendSecrets::loadOrCreate(m_options.dataDir, error);
    if (!secrets)
        return false;
    m_secrets = *secrets;
    if (m_options.anonKey)
        m_secrets.anonKey = *m_options.anonKey;
    if (m_secrets.anonKey.isEmpty()) {
        *error = QStringLiteral("the anonymous key must not be empty");
        return false;
    }
    m_signer = std::make_unique<AccessTokenSigner>(m_secrets.jwtSecret);
    // Created owner-only before SQLite opens it: its journal files take the database file's mode.
    const QString databasePath = dir.filePath(databaseFileName());
    const QByteArray nativePath = QFile::encodeName(databasePath);
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd);
    return m_store.open(databasePath, error);
}

quint16 LocalBackendServer::listen(quint16 port) {
    if (!m_signer)
        return 0;
    auto *listener = new LimitedTcpServer(m_options.maxConnections, m_options.idleTimeoutMs, this);
    if (!listener->listen(QHostAddress::LocalHost, port)) {
        Log::line(QStringLiteral("❌ Cannot listen on 127.0.0.1:%1: %2").arg(port).arg(listener->errorString()));
        delete listener;
        return 0;
    }
    m_listener = listener;
    m_http.bind(listener);
    return listener->serverPort();
}

QUrl LocalBackendServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_listener ? m_listener->serverPort() : 0));
}

bool LocalBackendServer::writeAppConfig(const QString &path, const QUrl &backendUrl, const QString &anonKey,
                                        QString *error) {
    QJsonObject config;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(path);
            return false;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(existing.readAll());
        if (!doc.isObject()) {
            *error = QStringLiteral("%1 is not a JSON object; it was left untouched").arg(path);
            return false;
        }
        config = doc.object();
    }
    config.insert(QStringLiteral("backendURL"), backendUrl.toString());
    config.insert(QStringLiteral("backendAnonKey"), anonKey);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(config).toJson());
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

void LocalBackendServer::addRoutes() {
    using Method = QHttpServerRequest::Method;
    m_http.route("/auth/v1/signup", Method::Post,
                 [this](const QHttpServerRequest &r, QHttpServerResponder &&a) { signUp(r, std::move(a)); });
    m_http.route("/auth/v1/token", Method::Post,
                 [this](const QHttpServerRequest &r, QHttpServerResponder &&a) { token(r, std::move(a)); });
    m_http.route("/auth/v1/user", Method::Get, [this](const QHttpServerRequest &r) { return user(r); });
    m_http.route("/auth/v1/logout", Method::Post, [this](const QHttpServerRequest &r) { return logout(r); });
    m_http.route("/auth/v1/recover", Method::Post, [this](const QHttpServerRequest &r) { return recover(r); });
    m_http.route("/auth/v1/authorize", Method::Get, [this](const QHttpServerRequest &r) { return authorizePage(r); });
    m_http.route("/auth/v1/authorize", Method::Post,
                 [this](const QHttpServerRequest &r, QHttpServerResponder &&a) { authorizeChoice(r, std::move(a)); });
    m_http.route("/rest/v1/focus_sessions", Method::Post,
                 [this](const QHttpServerRequest &r) { return insertFocusSessions(r); });
    m_http.route("/functions/v1/ai-proxy", Method::Post, [this](const QHttpServerRequest &r) { return aiProxy(r); });
}

qint64 LocalBackendServer::nowSeconds() const {
    return m_clock.now().toSecsSinceEpoch();
}

std::optional<QHttpServerResponse> LocalBackendServer::checkApiKey(const QHttpServerRequest &request) const {
    const QByteArray key = request.value("apikey");
    if (key.isEmpty())
        return json({{QStringLiteral("message"), QStringLiteral("No API key found in request")}}, Status::Unauthorized);
    if (!AccessTokenSigner::constantTimeEquals(key, m_secrets.anonKey.toUtf8()))
        return json({{QStringLiteral("message"), QStringLiteral("Invalid API key")}}, Status::Unauthorized);
    return std::nullopt;
}

std::optional<LocalBackendServer::Principal> LocalBackendServer::authenticate(const QHttpServerRequest &request) {
    const QByteArray header = request.value("Authorization");
    if (!header.startsWith("Bearer ") && !header.startsWith("bearer "))
        return std::nullopt;
    const auto claims = m_signer->verify(header.mid(7).trimmed());
    if (!claims || claims->value(QStringLiteral("role")).toString() != QStringLiteral("authenticated"))
        return std::nullopt;
    if (static_cast<qint64>(claims->value(QStringLiteral("exp")).toDouble()) <= nowSeconds())
        return std::nullopt;
    Principal principal{claims->value(QStringLiteral("sub")).toString(),
                        claims->value(QStringLiteral("email")).toString(),
                        claims->value(QStringLiteral("session_id")).toString()};
    // A signed-out session's tokens stop working at once, not only when they expire.
    if (!m_store.isSessionActive(principal.sessionId, principal.userId))
        return std::nullopt;
    return principal;
}

QJsonObject LocalBackendServer::userJson(const LocalBackendStore::User &user) const {
    return {
        {QStringLiteral("id"), user.id},
        {QStringLiteral("aud"), QStringLiteral("authenticated")},
        {QStringLiteral("role"), QStringLiteral("authenticated")},
        {QStringLiteral("email"), user.email},
        {QStringLiteral("created_at"), QDateTime::fromSecsSinceEpoch(user.createdAt, Qt::UTC).toString(Qt::ISODate)}};
}

QJsonObject LocalBackendServer::issueSession(const LocalBackendStore::User &user, const QString &sessionId) {
    const qint64 now = nowSeconds();
    const qint64 expiresAt = now + accessTokenLifetime;
    const QByteArray accessToken = m_signer->sign({{QStringLiteral("sub"), user.id},
                                                   {QStringLiteral("email"), user.email},
                                                   {QStringLiteral("role"), QStringLiteral("authenticated")},
                                                   {QStringLiteral("aud"), QStringLiteral("authenticated")},
                                                   {QStringLiteral("session_id"), sessionId},
                                                   {QStringLiteral("iat"), now},
                                                   {QStringLiteral("exp"), expiresAt}});
    const QByteArray refreshToken = randomToken(32);
    m_store.addRefreshToken(storedHash(refreshToken), {user.id, sessionId}, now);
    return {{QStringLiteral("access_token"), QString::fromLatin1(accessToken)},
            {QStringLiteral("token_type"), QStringLiteral("bearer")},
            {QStringLiteral("expires_in"), accessTokenLifetime},
            {QStringLiteral("expires_at"), expiresAt},
            {QStringLiteral("refresh_token"), QString::fromLatin1(refreshToken)},
            {QStringLiteral("user"), userJson(user)}};
}

QJsonObject LocalBackendServer::startSession(const LocalBackendStore::User &user) {
    const QString sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store.createSession(sessionId, user.id, nowSeconds());
    return issueSession(user, sessionId);
}

void LocalBackendServer::signUp(const QHttpServerRequest &request, QHttpServerResponder &&responder) {
    if (auto denied = checkApiKey(request))
        return answer(std::move(responder), std::move(*denied));
    const auto body = jsonObjectBody(request);
    if (!body)
        return answer(std::move(responder), badJson());
    const QString email = normalizedEmail(body->value(QStringLiteral("email")).toString());
    const QString password = body->value(QStringLiteral("password")).toString();
    if (!plausibleEmail(email))
        return answer(std::move(responder),
                      authError(Status::BadRequest, QStringLiteral("validation_failed"),
                                QStringLiteral("Unable to validate email address: invalid format")));
    if (password.size() < 6)
        return answer(std::move(responder), authError(Status::UnprocessableEntity, QStringLiteral("weak_password"),
                                                      QStringLiteral("Password should be at least 6 characters.")));
    const auto userExists = [] {
        return authError(Status::UnprocessableEntity, QStringLiteral("user_already_exists"),
                         QStringLiteral("User already registered"));
    };
    if (m_store.userByEmail(email))
        return answer(std::move(responder), userExists());
    const int iterations = m_options.passwordIterations;
    answerOffThread(
        this, m_listener ? m_listener->socketInService() : nullptr, std::move(responder),
        [password, iterations] { return PasswordHasher::hash(password, iterations); },
        [this, email, userExists](const QString &hash) {
            const LocalBackendStore::User user{QUuid::createUuid().toString(QUuid::WithoutBraces), email, hash,
                                               nowSeconds()};
            switch (m_store.insertUser(user)) {
            case LocalBackendStore::InsertResult::Inserted:
                break;
            case LocalBackendStore::InsertResult::Duplicate:
                return userExists();
            case LocalBackendStore::InsertResult::Failed:
                return authError(Status::InternalServerError, QStringLiteral("unexpected_failure"),
                                 QStringLiteral("Database error saving new user"));
            }
            Log::line(QStringLiteral("👤 Signed up user ") + user.id);
            return json(startSession(user));
        });
}

void LocalBackendServer::token(const QHttpServerRequest &request, QHttpServerResponder &&responder) {
    if (auto denied = checkApiKey(request))
        return answer(std::move(responder), std::move(*denied));
    const auto body = jsonObjectBody(request);
    if (!body)
        return answer(std::move(responder), badJson());
    const QString grant = request.query().queryItemValue(QStringLiteral("grant_type"));
    if (grant == QStringLiteral("password"))
        return passwordGrant(*body, std::move(responder));
    if (grant == QStringLiteral("refresh_token"))
        return answer(std::move(responder), refreshGrant(*body));
    if (grant == QStringLiteral("pkce"))
        return answer(std::move(responder), pkceGrant(*body));
    return answer(std::move(responder), authError(Status::BadRequest, QStringLiteral("unsupported_grant_type"),
                                                  QStringLiteral("Unsupported grant type")));
}

void LocalBackendServer::checkPassword(const QString &email, const QString &password, QHttpServerResponder &&responder,
                                       std::function<QHttpServerResponse()> wrong,
                                       std::function<QHttpServerResponse(const LocalBackendStore::User &)> right) {
    const auto user = m_store.userByEmail(normalizedEmail(email));
    if (!user || password.isEmpty())
        return answer(std::move(responder), wrong());
    const QString stored = user->passwordHash;
    answerOffThread(
        this, m_listener ? m_listener->socketInService() : nullptr, std::move(responder),
        [password, stored] { return PasswordHasher::verify(password, stored); },
        [user = *user, wrong = std::move(wrong), right = std::move(right)](bool matches) {
            return matches ? right(user) : wrong();
        });
}

void LocalBackendServer::passwordGrant(const QJsonObject &body, QHttpServerResponder &&responder) {
    checkPassword(body.value(QStringLiteral("email")).toString(), body.value(QStringLiteral("password")).toString(),
                  std::move(responder), invalidCredentials, [this](const LocalBackendStore::User &user) {
                      Log::line(QStringLiteral("🔑 Signed in user ") + user.id);
                      return json(startSession(user));
                  });
}

QHttpServerResponse LocalBackendServer::refreshGrant(const QJsonObject &body) {
    const QByteArray token = body.value(QStringLiteral("refresh_token")).toString().toUtf8();
    const auto invalid = [] {
        return authError(Status::BadRequest, QStringLiteral("invalid_grant"),
                         QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    };
    if (token.isEmpty())
        return invalid();
    const auto owner = m_store.consumeRefreshToken(storedHash(token));
    if (!owner)
        return invalid();
    const auto user = m_store.userById(owner->userId);
    if (!user)
        return invalid();
    return json(issueSession(*user, owner->sessionId));
}

QHttpServerResponse LocalBackendServer::pkceGrant(const QJsonObject &body) {
    const QByteArray code = body.value(QStringLiteral("auth_code")).toString().toUtf8();
    const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
    const auto invalid = [] {
        return authError(Status::BadRequest, QStringLiteral("invalid_grant"),
                         QStringLiteral("Invalid or expired sign-in code"));
    };
    if (code.isEmpty() || verifier.size() < 43 || verifier.size() > 128)
        return invalid();
    // Consumed before the check: a wrong verifier burns the code, so it cannot be guessed at.
    const auto stored = m_store.consumeAuthCode(storedHash(code), nowSeconds());
    if (!stored ||
        !AccessTokenSigner::constantTimeEquals(pkceChallengeOf(verifier).toLatin1(), stored->codeChallenge.toLatin1()))
        return invalid();
    const auto user = m_store.userById(stored->userId);
    if (!user)
        return invalid();
    Log::line(QStringLiteral("🔑 Signed in user ") + user->id + QStringLiteral(" through the provider page"));
    return json(startSession(*user));
}

QHttpServerResponse LocalBackendServer::user(const QHttpServerRequest &request) {
    if (auto denied = checkApiKey(request))
        return std::move(*denied);
    const auto principal = authenticate(request);
    const auto user = principal ? m_store.userById(principal->userId) : std::nullopt;
    if (!user)
        return authError(Status::Unauthorized, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT"));
    return json(userJson(*user));
}

QHttpServerResponse LocalBackendServer::logout(const QHttpServerRequest &request) {
    if (auto denied = checkApiKey(request))
        return std::move(*denied);
    const auto principal = authenticate(request);
    if (!principal)
        return authError(Status::Unauthorized, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT"));
    const QString scope = request.query().queryItemValue(QStringLiteral("scope"));
    if (scope == QStringLiteral("local")) {
        m_store.revokeSession(principal->sessionId);
    } else if (scope == QStringLiteral("others")) {
        m_store.revokeUserSessions(principal->userId, principal->sessionId);
    } else if (scope.isEmpty() || scope == QStringLiteral("global")) {
        m_store.revokeUserSessions(principal->userId);
    } else {
        return authError(Status::BadRequest, QStringLiteral("validation_failed"),
                         QStringLiteral("Unsupported logout scope"));
    }
    Log::line(QStringLiteral("👋 Signed out user ") + principal->userId);
    return QHttpServerResponse(Status::NoContent);
}

QHttpServerResponse LocalBackendServer::recover(const QHttpServerRequest &request) {
    if (auto denied = checkApiKey(request))
        return std::move(*denied);
    const auto body = jsonObjectBody(request);
    if (!body)
        return badJson();
    const QString email = normalizedEmail(body->value(QStringLiteral("email")).toString());
    if (!plausibleEmail(email))
        return authError(Status::BadRequest, QStringLiteral("validation_failed"),
                         QStringLiteral("Unable to validate email address: invalid format"));
    // The answer is the same whether or not the address has an account.
    if (m_store.userByEmail(email))
        Log::line(QStringLiteral("📧 Password reset requested: a reset mail would be sent to ") + email);
    else
        Log::line(QStringLiteral("📧 Password reset requested for an address without an account: no mail sent"));
    return json(QJsonObject());
}

QHttpServerResponse LocalBackendServer::authorizePage(const QHttpServerRequest &request) {
    // Opened by the system browser, which sends no API key; the PKCE verifier protects the result instead.
    QString error;
    const auto flow = authorizeFlow(request.query(), &error);
    if (!flow)
        return authError(Status::BadRequest, QStringLiteral("validation_failed"), error);
    return htmlPage(authorizeHtml(*flow, m_store.users(), QString()));
}

void LocalBackendServer::authorizeChoice(const QHttpServerRequest &request, QHttpServerResponder &&responder) {
    const QUrlQuery form = formBody(request.body());
    QString error;
    const auto flow = authorizeFlow(form, &error);
    if (!flow)
        return answer(std::move(responder), authError(Status::BadRequest, QStringLiteral("validation_failed"), error));
    const auto wrong = [this, flow = *flow] {
        return htmlPage(authorizeHtml(flow, m_store.users(), QStringLiteral("Wrong e-mail address or password.")),
                        Status::Unauthorized);
    };
    checkPassword(
        form.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded),
        form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), std::move(responder), wrong,
        [this, flow = *flow](const LocalBackendStore::User &user) {
            const QByteArray code = randomToken(24);
            m_store.addAuthCode(storedHash(code), {user.id, flow.codeChallenge}, nowSeconds() + authCodeLifetime);
            QUrl target(flow.redirectTo);
            target.setFragment(QString());
            QByteArray query = target.query(QUrl::FullyEncoded).toLatin1();
            if (!query.isEmpty())
                query += '&';
            query += "code=" + QUrl::toPercentEncoding(QString::fromLatin1(code));
            if (!flow.state.isEmpty())
                query += "&state=" + QUrl::toPercentEncoding(flow.state);
            target.setQuery(QString::fromLatin1(query), QUrl::TolerantMode);
            QHttpServerResponse response(Status::Found);
            response.addHeader("Location", target.toEncoded());
            response.addHeader("Cache-Control", "no-store");
            return response;
        });
}

QHttpServerResponse LocalBackendServer::insertFocusSessions(const QHttpServerRequest &request) {
    if (auto denied = checkApiKey(request))
        return std::move(*denied);
    const auto principal = authenticate(request);
    if (!principal)
        return restError(Status::Unauthorized, QStringLiteral("PGRST301"), QStringLiteral("JWT invalid or expired"));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &parseError);
    if (parseError.error != QJsonParseError::NoError || (!doc.isObject() && !doc.isArray()))
        return restError(Status::BadRequest, QStringLiteral("PGRST102"), QStringLiteral("Invalid JSON body"));
    const QJsonArray input = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    QList<QJsonObject> rows;
    const QUuid owner = QUuid::fromString(principal->userId);
    for (const QJsonValue &value : input) {
        QHttpServerResponse error(Status::BadRequest);
        // Row-level security first, as the hosted table would.
        if (QUuid::fromString(value.toObject().value(QStringLiteral("user_id")).toString()) != owner)
            return restError(Status::Forbidden, QStringLiteral("42501"),
                             QStringLiteral("new row violates row-level security policy for table \"focus_sessions\""));
        const auto row = focusSessionRow(value, &error);
        if (!row)
            return error;
        rows.append(*row);
    }
    switch (m_store.insertFocusSessions(rows, nowSeconds())) {
    case LocalBackendStore::InsertResult::Inserted:
        break;
    case LocalBackendStore::InsertResult::Duplicate:
        return restError(Status::Conflict, QStringLiteral("23505"),
                         QStringLiteral("duplicate key value violates unique constraint \"focus_sessions_pkey\""));
    case LocalBackendStore::InsertResult::Failed:
        return restError(Status::InternalServerError, QStringLiteral("XX000"), QStringLiteral("Database error"));
    }
    Log::line(
        QStringLiteral("🗂️ Stored %1 focus session row(s) for user %2").arg(rows.size()).arg(principal->userId));
    if (request.value("Prefer").contains("return=representation")) {
        QJsonArray stored;
        for (const QJsonObject &row : rows)
            stored.append(row);
        return QHttpServerResponse(stored, Status::Created);
    }
    return QHttpServerResponse(Status::Created);
}

QHttpServerResponse LocalBackendServer::aiProxy(const QHttpServerRequest &request) {
    // The app calls functions with its bearer token alone; a key, when sent, must still be the right one.
    if (!request.value("apikey").isEmpty()) {
        if (auto denied = checkApiKey(request))
            return std::move(*denied);
    }
    if (!authenticate(request))
        return json({{QStringLiteral("error"), QStringLiteral("Unauthorized")}}, Status::Unauthorized);
    const auto body = jsonObjectBody(request);
    if (!body)
        return json({{QStringLiteral("error"), QStringLiteral("Body must be a JSON object")}}, Status::BadRequest);
    QString error;
    const auto recommendation = TaskRecommender::recommend(*body, &error);
    if (!recommendation)
        return json({{QStringLiteral("error"), error}}, Status::BadRequest);
    return json(*recommendation);
}

} // namespace halvane

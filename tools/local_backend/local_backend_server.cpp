#include "local_backend_server.h"

#include "access_token_signer.h"
#include "local_http_server.h"
#include "task_recommender.h"

#include "platform/clock.h"
#include "platform/config_file_reader.h"
#include "platform/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QUrlQuery>
#include <QUuid>

#include <cmath>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

namespace {

HttpResponse json(const QJsonObject &object, int status = 200) {
    HttpResponse response = HttpResponse::json(object, status);
    response.setHeader("Cache-Control", "no-store");
    return response;
}

// The error shape of the hosted authentication service in its dated API version (announced in a header), with
// the text also under "msg" and the code under "error_code" for clients that read the earlier shape.
HttpResponse authError(int status, const QString &code, const QString &message, const QJsonObject &extra = {}) {
    QJsonObject body{{QStringLiteral("code"), code},
                     {QStringLiteral("error_code"), code},
                     {QStringLiteral("msg"), message},
                     {QStringLiteral("message"), message}};
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        body.insert(it.key(), it.value());
    HttpResponse response = json(body, status);
    response.setHeader("X-Supabase-Api-Version", "2024-01-01");
    return response;
}

HttpResponse restError(int status, const QString &code, const QString &message,
                       const QJsonValue &details = QJsonValue::Null) {
    return json({{QStringLiteral("code"), code},
                 {QStringLiteral("message"), message},
                 {QStringLiteral("details"), details},
                 {QStringLiteral("hint"), QJsonValue::Null}},
                status);
}

// A client refused for load or for its failures is not read again for this long.
constexpr double refusedClientRest = 1.0;

// The hosted service's answer to a client over its rate limits.
HttpResponse tooManyRequests(qint64 retryAfterSeconds) {
    HttpResponse response =
        authError(429, QStringLiteral("over_request_rate_limit"), QStringLiteral("Request rate limit reached"));
    response.setHeader("Retry-After", QByteArray::number(std::max<qint64>(1, retryAfterSeconds)));
    response.restSeconds = refusedClientRest;
    return response;
}

HttpResponse invalidCredentials() {
    return authError(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"));
}

std::optional<QJsonObject> jsonObjectBody(const HttpRequest &request) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

HttpResponse badJson() {
    return authError(400, QStringLiteral("bad_json"), QStringLiteral("Could not parse request body as JSON"));
}

// The successor of a refresh token is kept only sealed with that token: whoever presents the used token can read
// it, a copy of the database cannot.
QByteArray sealedWith(const QByteArray &data, const QByteArray &key) {
    const QByteArray stream = QCryptographicHash::hash("halvane refresh successor " + key, QCryptographicHash::Sha512);
    if (data.size() > stream.size())
        return {};
    QByteArray out = data;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ stream[i]);
    return out;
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

// Without a redirect address the sign-in ends at the site address; without a code challenge it is the implicit
// flow, whose tokens go in the redirect's fragment.
std::optional<AuthorizeFlow> authorizeFlow(const QUrlQuery &query, const QString &siteUrl, QString *error) {
    const auto get = [&](const char *key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    if (get("provider") != QStringLiteral("google")) {
        *error = QStringLiteral("Unsupported provider: provider is not enabled");
        return std::nullopt;
    }
    AuthorizeFlow flow{get("redirect_to"), get("code_challenge"), get("state")};
    if (flow.redirectTo.isEmpty())
        flow.redirectTo = siteUrl;
    if (!flow.redirectTo.startsWith(QStringLiteral("halvane://")) && flow.redirectTo != siteUrl) {
        *error = QStringLiteral("redirect_to must be a halvane:// address");
        return std::nullopt;
    }
    const QString method = get("code_challenge_method");
    if (flow.codeChallenge.isEmpty() && method.isEmpty())
        return flow;
    if (flow.codeChallenge.size() < 43 || flow.codeChallenge.size() > 128 ||
        method.compare(QStringLiteral("s256"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("A code_challenge with code_challenge_method s256 is required");
        return std::nullopt;
    }
    return flow;
}

// Asks for the address rather than listing accounts: the page is open to anyone who can reach the port.
QByteArray authorizeHtml(const AuthorizeFlow &flow, const QString &email, const QString &notice) {
    const auto attr = [](const QString &v) { return v.toHtmlEscaped(); };
    QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in - Halvane local backend</title>"
        "<style>body{font-family:sans-serif;max-width:28em;margin:3em auto}label{display:block;margin:.6em 0}"
        "input[type=email],input[type=password]{display:block;width:100%;margin-top:.2em}.notice{color:#b00}</style>"
        "</head><body><h1>Sign in</h1>"
        "<p>This local page stands in for Google sign-in. Use the e-mail address and password of an account made "
        "in Halvane.</p>");
    if (!notice.isEmpty())
        html += QStringLiteral("<p class=\"notice\">") + notice.toHtmlEscaped() + QStringLiteral("</p>");
    html += QStringLiteral("<form method=\"post\" action=\"/auth/v1/authorize\">"
                           "<label>E-mail address <input type=\"email\" name=\"email\" value=\"") +
            attr(email) +
            QStringLiteral("\" autocomplete=\"username\" required autofocus></label>"
                           "<label>Password <input type=\"password\" name=\"password\" "
                           "autocomplete=\"current-password\" required></label>");
    QList<QPair<QString, QString>> hidden = {{QStringLiteral("provider"), QStringLiteral("google")},
                                             {QStringLiteral("redirect_to"), flow.redirectTo},
                                             {QStringLiteral("state"), flow.state}};
    if (!flow.codeChallenge.isEmpty())
        hidden += {{QStringLiteral("code_challenge"), flow.codeChallenge},
                   {QStringLiteral("code_challenge_method"), QStringLiteral("s256")}};
    for (const auto &[name, value] : hidden)
        html += QStringLiteral("<input type=\"hidden\" name=\"") + name + QStringLiteral("\" value=\"") + attr(value) +
                QStringLiteral("\">");
    html += QStringLiteral("<button type=\"submit\">Continue</button></form></body></html>");
    return html.toUtf8();
}

HttpResponse htmlPage(const QByteArray &html, int status = 200) {
    HttpResponse response = HttpResponse::withBody(QByteArrayLiteral("text/html; charset=utf-8"), html, status);
    response.setHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    response.setHeader("X-Frame-Options", "DENY");
    response.setHeader("Referrer-Policy", "no-referrer");
    response.setHeader("Cache-Control", "no-store");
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

// Text columns are bounded, as the hosted table's column types and checks bound them.
constexpr qsizetype maxAnchorCharacters = 10000;
constexpr qsizetype maxListItemCharacters = 1000;
constexpr qsizetype maxListItems = 1000;

qsizetype characterCount(const QString &text) {
    return text.toUcs4().size();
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
std::optional<QJsonObject> focusSessionRow(const QJsonValue &value, HttpResponse *error) {
    if (!value.isObject()) {
        *error = restError(400, QStringLiteral("PGRST102"), QStringLiteral("Row is not a JSON object"));
        return std::nullopt;
    }
    QJsonObject row = value.toObject();
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        const bool known = std::any_of(focusSessionColumns().cbegin(), focusSessionColumns().cend(),
                                       [&](const auto &column) { return column.first == it.key(); });
        if (!known) {
            *error = restError(
                400, QStringLiteral("PGRST204"),
                QStringLiteral("Could not find the '%1' column of 'focus_sessions' in the schema cache").arg(it.key()));
            return std::nullopt;
        }
    }
    if (!row.contains(QStringLiteral("id")))
        row.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    for (const auto &[name, kind] : focusSessionColumns()) {
        const QJsonValue field = row.value(name);
        const auto invalid = [&, name = name] {
            *error = restError(400, QStringLiteral("22P02"),
                               QStringLiteral("invalid input syntax for column \"%1\"").arg(name));
            return std::nullopt;
        };
        const auto tooLong = [&](qsizetype limit) {
            *error = restError(400, QStringLiteral("22001"),
                               QStringLiteral("value too long for type character varying(%1)").arg(limit));
            return std::nullopt;
        };
        if (field.isUndefined() || field.isNull()) {
            if (kind == Column::OptionalText)
                continue;
            *error = restError(400, QStringLiteral("23502"),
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
            if (characterCount(field.toString()) > maxAnchorCharacters)
                return tooLong(maxAnchorCharacters);
            break;
        case Column::TextList: {
            const QJsonArray items = field.toArray();
            if (!field.isArray() ||
                std::any_of(items.begin(), items.end(), [](const QJsonValue &v) { return !v.isString(); }))
                return invalid();
            if (items.size() > maxListItems) {
                *error = restError(400, QStringLiteral("23514"),
                                   QStringLiteral("new row for relation \"focus_sessions\" violates check "
                                                  "constraint \"focus_sessions_%1_check\"")
                                       .arg(name));
                return std::nullopt;
            }
            if (std::any_of(items.begin(), items.end(),
                            [](const QJsonValue &v) { return characterCount(v.toString()) > maxListItemCharacters; }))
                return tooLong(maxListItemCharacters);
            break;
        }
        }
    }
    return row;
}

// Owner-only: the database holds every account's password hash and sessions.
void tightenToOwner(const QString &path, QFileDevice::Permissions ownerOnly) {
    const QFileInfo info(path);
    if (!info.exists())
        return;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!(info.permissions() & others))
        return;
    if (QFile::setPermissions(path, ownerOnly))
        Log::line(QStringLiteral("🔒 Made %1 readable by its owner only").arg(path));
    else
        Log::line(QStringLiteral("⚠️ Cannot make %1 owner-only; others may read it").arg(path));
}

} // namespace

LocalBackendServer::LocalBackendServer(Options options, const Clock &clock, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_clock(clock), m_scheduler(scheduler),
      m_limiter(m_options.signInLimits, clock),
      // Half the cores by default: however much hashing a flood asks for, the user's own check and the rest of
      // the machine keep the other half.
      m_gate(std::make_unique<PasswordCheckGate>(
          m_options.passwordThreads > 0 ? m_options.passwordThreads : std::max(2, QThread::idealThreadCount() / 2),
          m_options.maxWaitingPasswordChecks, SignInTriage::keptBelowRank)) {}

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
    } else {
        // Also when an earlier run or another tool left it open to others.
        tightenToOwner(m_options.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
    m_unknownUserHash = PasswordHasher::unmatchableHash(m_options.passwordIterations);
    // Created owner-only before SQLite opens it: its journal files take the database file's mode.
    const QString databasePath = dir.filePath(databaseFileName());
    const QByteArray nativePath = QFile::encodeName(databasePath);
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        tightenToOwner(databasePath + QLatin1String(suffix), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return m_store.open(databasePath, error);
}

quint16 LocalBackendServer::listen(quint16 port) {
    if (!m_signer || m_http)
        return 0;
    HttpLimits limits;
    limits.maxConnections = m_options.maxConnections;
    limits.idleTimeoutMs = m_options.idleTimeoutMs;
    limits.requestDeadlineMs = m_options.requestDeadlineMs;
    limits.maxBodyBytes = m_options.maxBodyBytes;
    auto http = std::make_unique<LocalHttpServer>(
        limits, m_scheduler,
        [this](const HttpRequest &request, const HttpResponder &responder) { route(request, responder); });
    const quint16 bound = http->listen(port);
    if (bound == 0) {
        Log::line(QStringLiteral("❌ Cannot listen on 127.0.0.1:%1: %2").arg(port).arg(http->errorString()));
        return 0;
    }
    m_http = std::move(http);
    return bound;
}

QUrl LocalBackendServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_http ? m_http->port() : 0));
}

int LocalBackendServer::openConnections() const {
    return m_http ? m_http->openConnections() : 0;
}

bool LocalBackendServer::writeAppConfig(const QString &path, const QUrl &backendUrl, const QString &anonKey,
                                        QString *error) {
    QJsonObject config;
    // Read as the application reads it: a FIFO, a device or a huge file is refused and left alone.
    const ConfigFileReader::Result existing = ConfigFileReader::read(path);
    if (existing.status == ConfigFileReader::Result::Status::refused) {
        *error = QStringLiteral("cannot read %1 (%2); it was left untouched").arg(path, existing.problem);
        return false;
    }
    if (existing.status == ConfigFileReader::Result::Status::read) {
        const QJsonDocument doc = QJsonDocument::fromJson(existing.bytes);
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

void LocalBackendServer::route(const HttpRequest &request, const HttpResponder &responder) {
    using Sync = HttpResponse (LocalBackendServer::*)(const HttpRequest &);
    using Async = void (LocalBackendServer::*)(const HttpRequest &, const HttpResponder &);
    struct Route {
        const char *path;
        const char *method;
        std::variant<Sync, Async> handler;
    };
    static const Route routes[] = {
        {"/auth/v1/signup", "POST", &LocalBackendServer::signUp},
        {"/auth/v1/token", "POST", &LocalBackendServer::token},
        {"/auth/v1/user", "GET", &LocalBackendServer::user},
        {"/auth/v1/logout", "POST", &LocalBackendServer::logout},
        {"/auth/v1/recover", "POST", &LocalBackendServer::recover},
        {"/auth/v1/authorize", "GET", &LocalBackendServer::authorizePage},
        {"/auth/v1/authorize", "POST", &LocalBackendServer::authorizeChoice},
        {"/rest/v1/focus_sessions", "POST", &LocalBackendServer::insertFocusSessions},
        {"/functions/v1/ai-proxy", "POST", &LocalBackendServer::aiProxy},
    };
    const bool pathKnown = std::any_of(std::begin(routes), std::end(routes),
                                       [&](const Route &r) { return request.path == QLatin1String(r.path); });
    // The provider page is for the browser to navigate to, not for scripts: no other page's script may read its
    // answers, so none can use it to test passwords.
    const bool crossOrigin = pathKnown && request.path != QLatin1String("/auth/v1/authorize");
    if (crossOrigin && request.method == "OPTIONS")
        return responder.send(preflight(request));
    // Browser clients may call the API from any page, as the hosted gateway allows.
    const HttpResponder answer = crossOrigin ? responder.withHeader("Access-Control-Allow-Origin", "*") : responder;
    // HEAD is GET without the body, which the front leaves out.
    const QByteArray method = request.method == "HEAD" ? QByteArrayLiteral("GET") : request.method;
    for (const Route &candidate : routes) {
        if (request.path != QLatin1String(candidate.path) || method != candidate.method)
            continue;
        if (const auto *sync = std::get_if<Sync>(&candidate.handler))
            answer.send((this->**sync)(request));
        else
            (this->*std::get<Async>(candidate.handler))(request, answer);
        return;
    }
    answer.send(pathKnown
                    ? json({{QStringLiteral("message"), QStringLiteral("Method not allowed")}}, 405)
                    : json({{QStringLiteral("message"), QStringLiteral("no Route matched with those values")}}, 404));
}

// Answers a browser's CORS preflight as the hosted gateway does: any origin, its usual methods, and the request
// headers the browser asks about.
HttpResponse LocalBackendServer::preflight(const HttpRequest &request) const {
    HttpResponse response = HttpResponse::empty(200);
    response.setHeader("Access-Control-Allow-Origin", "*");
    response.setHeader("Access-Control-Allow-Methods", "GET,HEAD,PUT,PATCH,POST,DELETE,OPTIONS,TRACE,CONNECT");
    const QByteArray asked = request.value("Access-Control-Request-Headers");
    const QList<QByteArray> names = asked.split(',');
    const bool tokens = std::all_of(names.cbegin(), names.cend(), [](const QByteArray &name) {
        const QByteArray trimmed = name.trimmed();
        return !trimmed.isEmpty() && std::all_of(trimmed.cbegin(), trimmed.cend(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        });
    });
    if (!asked.isEmpty() && tokens)
        response.setHeader("Access-Control-Allow-Headers", asked);
    return response;
}

qint64 LocalBackendServer::nowSeconds() const {
    return m_clock.now().toSecsSinceEpoch();
}

std::optional<HttpResponse> LocalBackendServer::checkApiKey(const HttpRequest &request) const {
    const QByteArray key = request.value("apikey");
    if (key.isEmpty())
        return json({{QStringLiteral("message"), QStringLiteral("No API key found in request")}}, 401);
    if (!AccessTokenSigner::constantTimeEquals(key, m_secrets.anonKey.toUtf8()))
        return json({{QStringLiteral("message"), QStringLiteral("Invalid API key")}}, 401);
    return std::nullopt;
}

std::optional<LocalBackendServer::Principal> LocalBackendServer::authenticate(const HttpRequest &request,
                                                                              AuthFailure *failure) {
    const auto fail = [failure](AuthFailure why) {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    const QByteArray header = request.value("Authorization");
    if (!header.startsWith("Bearer ") && !header.startsWith("bearer "))
        return fail(AuthFailure::NoToken);
    const auto claims = m_signer->verify(header.mid(7).trimmed());
    if (!claims || claims->value(QStringLiteral("role")).toString() != QStringLiteral("authenticated"))
        return fail(AuthFailure::BadToken);
    if (static_cast<qint64>(claims->value(QStringLiteral("exp")).toDouble()) <= nowSeconds())
        return fail(AuthFailure::Expired);
    Principal principal{claims->value(QStringLiteral("sub")).toString(),
                        claims->value(QStringLiteral("email")).toString(),
                        claims->value(QStringLiteral("session_id")).toString()};
    // A signed-out session's tokens stop working at once, not only when they expire.
    if (!m_store.isSessionActive(principal.sessionId, principal.userId))
        return fail(AuthFailure::SessionGone);
    return principal;
}

HttpResponse LocalBackendServer::authFailure(AuthFailure failure) {
    switch (failure) {
    case AuthFailure::NoToken:
        return authError(401, QStringLiteral("no_authorization"),
                         QStringLiteral("This endpoint requires a valid Bearer token"));
    case AuthFailure::BadToken:
        return authError(401, QStringLiteral("bad_jwt"),
                         QStringLiteral("invalid JWT: unable to parse or verify signature"));
    case AuthFailure::Expired:
        return authError(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT: token is expired"));
    case AuthFailure::SessionGone:
        return authError(403, QStringLiteral("session_not_found"),
                         QStringLiteral("Session from session_id claim in JWT does not exist"));
    }
    return authError(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT"));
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
    const QByteArray refreshToken = randomToken(32);
    m_store.addRefreshToken(storedHash(refreshToken), {user.id, sessionId}, nowSeconds());
    return sessionJson(user, sessionId, refreshToken);
}

QJsonObject LocalBackendServer::sessionJson(const LocalBackendStore::User &user, const QString &sessionId,
                                            const QByteArray &refreshToken) {
    const qint64 now = nowSeconds();
    const qint64 expiresAt = now + accessTokenLifetime;
    // Its own identifier makes every access token new, even two issued within the same second.
    const QByteArray accessToken =
        m_signer->sign({{QStringLiteral("sub"), user.id},
                        {QStringLiteral("email"), user.email},
                        {QStringLiteral("role"), QStringLiteral("authenticated")},
                        {QStringLiteral("aud"), QStringLiteral("authenticated")},
                        {QStringLiteral("session_id"), sessionId},
                        {QStringLiteral("jti"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                        {QStringLiteral("iat"), now},
                        {QStringLiteral("exp"), expiresAt}});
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

void LocalBackendServer::signUp(const HttpRequest &request, const HttpResponder &responder) {
    if (auto denied = checkApiKey(request))
        return responder.send(std::move(*denied));
    const auto body = jsonObjectBody(request);
    if (!body)
        return responder.send(badJson());
    const QString email = normalizedEmail(body->value(QStringLiteral("email")).toString());
    const QString password = body->value(QStringLiteral("password")).toString();
    if (!plausibleEmail(email))
        return responder.send(authError(400, QStringLiteral("validation_failed"),
                                        QStringLiteral("Unable to validate email address: invalid format")));
    if (password.size() < 6)
        return responder.send(authError(
            422, QStringLiteral("weak_password"), QStringLiteral("Password should be at least 6 characters."),
            {{QStringLiteral("weak_password"), QJsonObject{{QStringLiteral("reasons"), QJsonArray{"length"}}}}}));
    const auto userExists = [] {
        return authError(422, QStringLiteral("user_already_exists"), QStringLiteral("User already registered"));
    };
    if (m_store.userByEmail(email))
        return responder.send(userExists());
    const int iterations = m_options.passwordIterations;
    auto hash = std::make_shared<QString>();
    // After the sign-ins of accounts with few failures: a flood of new accounts does not keep their owners out.
    const SignInTriage::Place place = SignInTriage::signUp();
    runPasswordWork(
        place.lane, place.rank, false, responder,
        [password, iterations, hash] { *hash = PasswordHasher::hash(password, iterations); },
        [this, email, userExists, hash] {
            const LocalBackendStore::User user{QUuid::createUuid().toString(QUuid::WithoutBraces), email, *hash,
                                               nowSeconds()};
            switch (m_store.insertUser(user)) {
            case LocalBackendStore::InsertResult::Inserted:
                break;
            case LocalBackendStore::InsertResult::Duplicate:
                return userExists();
            case LocalBackendStore::InsertResult::Failed:
                return authError(500, QStringLiteral("unexpected_failure"),
                                 QStringLiteral("Database error saving new user"));
            }
            Log::line(QStringLiteral("👤 Signed up user ") + user.id);
            return json(startSession(user));
        },
        [] { return tooManyRequests(1); });
}

void LocalBackendServer::runPasswordWork(PasswordCheckGate::Lane lane, int rank, bool timedOnly,
                                         const HttpResponder &responder, std::function<void()> work,
                                         std::function<HttpResponse()> finish, std::function<HttpResponse()> busy) {
    auto answer = [responder, finish = std::move(finish)] { responder.send(finish()); };
    auto refuse = [responder, busy = std::move(busy)] { responder.send(busy()); };
    if (timedOnly)
        m_gate->submitTimedOnly(lane, rank, std::move(work), std::move(answer), std::move(refuse));
    else
        m_gate->submit(lane, rank, std::move(work), std::move(answer), std::move(refuse));
    // Until this answer is out, nothing more of the client's is read: one connection has one check at a time.
    responder.holdFurtherRequests();
}

void LocalBackendServer::token(const HttpRequest &request, const HttpResponder &responder) {
    if (auto denied = checkApiKey(request))
        return responder.send(std::move(*denied));
    const auto body = jsonObjectBody(request);
    if (!body)
        return responder.send(badJson());
    const QString grant = request.query.queryItemValue(QStringLiteral("grant_type"));
    if (grant == QStringLiteral("password"))
        return passwordGrant(request, *body, responder);
    if (grant == QStringLiteral("refresh_token"))
        return responder.send(refreshGrant(*body));
    if (grant == QStringLiteral("pkce"))
        return responder.send(pkceGrant(*body));
    return responder.send(
        authError(400, QStringLiteral("validation_failed"), QStringLiteral("Unsupported grant type")));
}

void LocalBackendServer::checkPassword(const HttpRequest &request, const QString &email, const QString &password,
                                       const HttpResponder &responder, std::function<HttpResponse()> wrong,
                                       std::function<HttpResponse(const LocalBackendStore::User &)> right,
                                       std::function<HttpResponse(qint64)> limited) {
    if (password.isEmpty())
        return responder.send(wrong());
    const QString key = normalizedEmail(email);
    const QString address = request.peer.toString();
    const quint64 connection = request.connectionId;
    if (const qint64 wait = m_limiter.retryAfter(address, key); wait > 0) {
        m_triage.markConnection(connection, key);
        return responder.send(limited(wait));
    }
    const auto user = m_store.userByEmail(key);
    auto matches = std::make_shared<bool>(false);
    const SignInTriage::Place place = m_triage.signIn(connection, key, m_limiter.recentFailures(key));
    // An address without an account is refused as late as a wrong password would be, but without the hashing:
    // a flood of made-up addresses takes no thread from the accounts that exist.
    const QString stored = user ? user->passwordHash : m_unknownUserHash;
    runPasswordWork(
        place.lane, place.rank, !user, responder,
        [password, stored, matches] { *matches = PasswordHasher::verify(password, stored); },
        [this, user, key, address, connection, matches, wrong = std::move(wrong), right = std::move(right)] {
            m_triage.settle(key);
            if (*matches && user)
                return right(*user);
            m_limiter.recordFailure(address, key);
            m_triage.markConnection(connection, key);
            return wrong();
        },
        [this, connection, key, limited] {
            m_triage.settle(key);
            m_triage.markConnection(connection, key);
            return limited(1);
        });
}

void LocalBackendServer::passwordGrant(const HttpRequest &request, const QJsonObject &body,
                                       const HttpResponder &responder) {
    checkPassword(
        request, body.value(QStringLiteral("email")).toString(), body.value(QStringLiteral("password")).toString(),
        responder, invalidCredentials,
        [this](const LocalBackendStore::User &user) {
            Log::line(QStringLiteral("🔑 Signed in user ") + user.id);
            return json(startSession(user));
        },
        tooManyRequests);
}

HttpResponse LocalBackendServer::refreshGrant(const QJsonObject &body) {
    const QByteArray token = body.value(QStringLiteral("refresh_token")).toString().toUtf8();
    const auto notFound = [] {
        return authError(400, QStringLiteral("refresh_token_not_found"),
                         QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    };
    if (token.isEmpty())
        return notFound();
    const qint64 nowMs = m_clock.now().toMSecsSinceEpoch();
    const LocalBackendStore::RefreshUse use = m_store.consumeRefreshToken(storedHash(token), nowMs);
    switch (use.outcome) {
    case LocalBackendStore::RefreshUse::Outcome::NotFound:
        return notFound();
    case LocalBackendStore::RefreshUse::Outcome::AlreadyUsed:
        // Shortly after its use, a client retrying a lost answer gets the token that replaced it, as long as that
        // one has not been used in turn.
        if (nowMs - use.usedAtMs < qint64(m_options.refreshTokenReuseIntervalSeconds) * 1000) {
            const QByteArray successor = sealedWith(use.successor, token);
            const auto user = m_store.userById(use.owner.userId);
            if (!successor.isEmpty() && user && m_store.isRefreshTokenLive(storedHash(successor)))
                return json(sessionJson(*user, use.owner.sessionId, successor));
        }
        // Otherwise a used token coming back means a copy is in other hands: every token issued after it, and
        // the session's access tokens, stop working.
        m_store.revokeSession(use.owner.sessionId);
        Log::line(QStringLiteral("⚠️ A used refresh token came back; its session was ended for user ") +
                  use.owner.userId);
        return authError(400, QStringLiteral("refresh_token_already_used"),
                         QStringLiteral("Invalid Refresh Token: Already Used"));
    case LocalBackendStore::RefreshUse::Outcome::Consumed:
        break;
    }
    const auto user = m_store.userById(use.owner.userId);
    if (!user)
        return notFound();
    const QJsonObject session = issueSession(*user, use.owner.sessionId);
    m_store.setRefreshSuccessor(
        storedHash(token), sealedWith(session.value(QStringLiteral("refresh_token")).toString().toLatin1(), token));
    return json(session);
}

HttpResponse LocalBackendServer::pkceGrant(const QJsonObject &body) {
    const QByteArray code = body.value(QStringLiteral("auth_code")).toString().toUtf8();
    const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
    const auto invalid = [] {
        return authError(400, QStringLiteral("flow_state_not_found"),
                         QStringLiteral("invalid flow state, no valid flow state found"));
    };
    if (code.isEmpty())
        return invalid();
    if (verifier.size() < 43 || verifier.size() > 128)
        return authError(400, QStringLiteral("validation_failed"),
                         QStringLiteral("code verifier should be at least 43 characters and at most 128"));
    // Consumed before the check: a wrong verifier burns the code, so it cannot be guessed at.
    const auto stored = m_store.consumeAuthCode(storedHash(code), nowSeconds());
    if (!stored)
        return invalid();
    if (!AccessTokenSigner::constantTimeEquals(pkceChallengeOf(verifier).toLatin1(), stored->codeChallenge.toLatin1()))
        return authError(400, QStringLiteral("bad_code_verifier"),
                         QStringLiteral("code challenge does not match previously saved code verifier"));
    const auto user = m_store.userById(stored->userId);
    if (!user)
        return invalid();
    Log::line(QStringLiteral("🔑 Signed in user ") + user->id + QStringLiteral(" through the provider page"));
    return json(startSession(*user));
}

HttpResponse LocalBackendServer::user(const HttpRequest &request) {
    if (auto denied = checkApiKey(request))
        return std::move(*denied);
    AuthFailure failure = AuthFailure::BadToken;
    const auto principal = authenticate(request, &failure);
    if (!principal)
        return authFailure(failure);
    const auto user = m_store.userById(principal->userId);
    if (!user)
        return authError(403, QStringLiteral("user_not_found"),
                         QStringLiteral("User from sub claim in JWT does not exist"));
    return json(userJson(*user));
}

HttpResponse LocalBackendServer::logout(const HttpRequest &request) {
    if (auto denied = checkApiKey(request))
        return std::move(*denied);
    AuthFailure failure = AuthFailure::BadToken;
    const auto principal = authenticate(request, &failure);
    if (!principal)
        return authFailure(failure);
    const QString scope = request.query.queryItemValue(QStringLiteral("scope"));
    if (scope == QStringLiteral("local")) {
        m_store.revokeSession(principal->sessionId);
    } else if (scope == QStringLiteral("others")) {
        m_store.revokeUserSessions(principal->userId, principal->sessionId);
    } else if (scope.isEmpty() || scope == QStringLiteral("global")) {
        m_store.revokeUserSessions(principal->userId);
    } else {
        return authError(400, QStringLiteral("validation_failed"), QStringLiteral("Unsupported logout scope"));
    }
    Log::line(QStringLiteral("👋 Signed out user ") + principal->userId);
    return HttpResponse::empty(204);
}

HttpResponse LocalBackendServer::recover(const HttpRequest &request) {
    if (auto denied = checkApiKey(request))
        return std::move(*denied);
    const auto body = jsonObjectBody(request);
    if (!body)
        return badJson();
    const QString email = normalizedEmail(body->value(QStringLiteral("email")).toString());
    if (!plausibleEmail(email))
        return authError(400, QStringLiteral("validation_failed"),
                         QStringLiteral("Unable to validate email address: invalid format"));
    // The answer is the same whether or not the address has an account.
    if (m_store.userByEmail(email))
        Log::line(QStringLiteral("📧 Password reset requested: a reset mail would be sent to ") + email);
    else
        Log::line(QStringLiteral("📧 Password reset requested for an address without an account: no mail sent"));
    return json(QJsonObject());
}

HttpResponse LocalBackendServer::authorizePage(const HttpRequest &request) {
    // Opened by the system browser, which sends no API key; the PKCE verifier protects the result instead.
    QString error;
    const auto flow = authorizeFlow(request.query, m_options.siteUrl, &error);
    if (!flow)
        return authError(400, QStringLiteral("validation_failed"), error);
    return htmlPage(authorizeHtml(*flow, QString(), QString()));
}

void LocalBackendServer::authorizeChoice(const HttpRequest &request, const HttpResponder &responder) {
    const QUrlQuery form = formBody(request.body);
    QString error;
    const auto flow = authorizeFlow(form, m_options.siteUrl, &error);
    if (!flow)
        return responder.send(authError(400, QStringLiteral("validation_failed"), error));
    const QString email = form.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded);
    const auto wrong = [flow = *flow, email] {
        return htmlPage(authorizeHtml(flow, email, QStringLiteral("Wrong e-mail address or password.")), 401);
    };
    const auto limited = [flow = *flow, email](qint64 seconds) {
        HttpResponse page = htmlPage(
            authorizeHtml(
                flow, email,
                QStringLiteral("Too many attempts. Try again in %1 seconds.").arg(std::max<qint64>(1, seconds))),
            429);
        page.setHeader("Retry-After", QByteArray::number(std::max<qint64>(1, seconds)));
        page.restSeconds = refusedClientRest;
        return page;
    };
    checkPassword(
        request, email, form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), responder, wrong,
        [this, flow = *flow](const LocalBackendStore::User &user) {
            HttpResponse response = HttpResponse::empty(302);
            response.setHeader("Cache-Control", "no-store");
            if (flow.codeChallenge.isEmpty()) {
                // The implicit flow hands the session over in the fragment, which browsers do not send on.
                const QJsonObject session = startSession(user);
                QUrl target(flow.redirectTo);
                QUrlQuery fragment;
                for (const char *key : {"access_token", "expires_at", "expires_in", "refresh_token", "token_type"})
                    fragment.addQueryItem(QLatin1String(key),
                                          QString::fromLatin1(QUrl::toPercentEncoding(
                                              session.value(QLatin1String(key)).toVariant().toString())));
                target.setFragment(fragment.toString(QUrl::FullyEncoded), QUrl::StrictMode);
                response.setHeader("Location", target.toEncoded());
                Log::line(QStringLiteral("🔑 Signed in user ") + user.id + QStringLiteral(" through the provider page"));
                return response;
            }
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
            response.setHeader("Location", target.toEncoded());
            return response;
        },
        limited);
}

HttpResponse LocalBackendServer::insertFocusSessions(const HttpRequest &request) {
    if (auto denied = checkApiKey(request))
        return std::move(*denied);
    const auto principal = authenticate(request);
    if (!principal)
        return restError(401, QStringLiteral("PGRST301"), QStringLiteral("JWT invalid or expired"));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || (!doc.isObject() && !doc.isArray()))
        return restError(400, QStringLiteral("PGRST102"), QStringLiteral("Invalid JSON body"));
    const QJsonArray input = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    QList<QJsonObject> rows;
    const QUuid owner = QUuid::fromString(principal->userId);
    for (const QJsonValue &value : input) {
        HttpResponse error;
        // Row-level security first, as the hosted table would.
        if (QUuid::fromString(value.toObject().value(QStringLiteral("user_id")).toString()) != owner)
            return restError(403, QStringLiteral("42501"),
                             QStringLiteral("new row violates row-level security policy for table \"focus_sessions\""));
        const auto row = focusSessionRow(value, &error);
        if (!row)
            return error;
        rows.append(*row);
    }
    // One object asked for: anything but exactly one row is refused, and nothing is stored.
    const bool singleObject = request.value("Accept").contains("application/vnd.pgrst.object+json");
    if (singleObject && rows.size() != 1)
        return restError(406, QStringLiteral("PGRST116"),
                         QStringLiteral("Cannot coerce the result to a single JSON object"),
                         QStringLiteral("The result contains %1 rows").arg(rows.size()));
    switch (m_store.insertFocusSessions(rows, nowSeconds())) {
    case LocalBackendStore::InsertResult::Inserted:
        break;
    case LocalBackendStore::InsertResult::Duplicate:
        return restError(409, QStringLiteral("23505"),
                         QStringLiteral("duplicate key value violates unique constraint \"focus_sessions_pkey\""));
    case LocalBackendStore::InsertResult::Failed:
        return restError(500, QStringLiteral("XX000"), QStringLiteral("Database error"));
    }
    Log::line(
        QStringLiteral("🗂️ Stored %1 focus session row(s) for user %2").arg(rows.size()).arg(principal->userId));
    if (!request.value("Prefer").contains("return=representation"))
        return HttpResponse::empty(201);
    if (singleObject)
        return HttpResponse::withBody("application/vnd.pgrst.object+json; charset=utf-8",
                                      QJsonDocument(rows.constFirst()).toJson(QJsonDocument::Compact), 201);
    QJsonArray stored;
    for (const QJsonObject &row : rows)
        stored.append(row);
    return HttpResponse::json(stored, 201);
}

HttpResponse LocalBackendServer::aiProxy(const HttpRequest &request) {
    // The app calls functions with its bearer token alone; a key, when sent, must still be the right one.
    if (!request.value("apikey").isEmpty()) {
        if (auto denied = checkApiKey(request))
            return std::move(*denied);
    }
    if (!authenticate(request))
        return json({{QStringLiteral("error"), QStringLiteral("Unauthorized")}}, 401);
    const auto body = jsonObjectBody(request);
    if (!body)
        return json({{QStringLiteral("error"), QStringLiteral("Body must be a JSON object")}}, 400);
    QString error;
    const auto recommendation = TaskRecommender::recommend(*body, &error);
    if (!recommendation)
        return json({{QStringLiteral("error"), error}}, 400);
    return json(*recommendation);
}

} // namespace halvane

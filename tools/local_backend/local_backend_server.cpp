/*
 * Serves the app's backend calls on the local machine. open() prepares an owner-only data
 * directory, loads the keys and opens the SQLite store; listen() then starts the HTTP front, which
 * sends every request to route(). route() matches the path and method against a fixed table, adds
 * CORS headers for every known path except the browser sign-in page, and either sends a
 * synchronous handler's answer itself or hands the responder to an asynchronous handler. The data
 * endpoints check the anonymous key and then the bearer token through authenticate(), which
 * verifies the token's signature, role and expiry and that its session is still active in the
 * store. Focus-session rows are validated and normalized column by column before the store is
 * called, so one bad row refuses the whole request.
 */
#include "local_backend_server.h"

#include "access_token_signer.h"
#include "local_backend_messages.h"
#include "local_http_server.h"
#include "task_recommender.h"

#include "platform/clock.h"
#include "platform/config_file_reader.h"
#include "platform/linux/xdg_folders.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <cmath>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

using namespace local_backend;

namespace {

// Columns of "focus_sessions" and the JSON kind each accepts.
enum class Column { Uuid, Timestamp, Integer, OptionalText, TextList };
// The list is in table order. focusSessionRow uses it both to reject unknown keys and to check
// each column. A column added here becomes accepted and also required, unless its kind is
// OptionalText.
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

// Counts Unicode code points rather than UTF-16 units. An emoji outside the basic plane is two
// QChars but counts as one character here.
qsizetype characterCount(const QString &text) {
    return text.toUcs4().size();
}

// A time stamp without a zone is read as UTC, as the hosted database does; it is stored in UTC with a "Z".
std::optional<QString> normalizedTimestamp(const QString &text) {
    // Qt::ISODateWithMs accepts an optional fractional part and an optional zone. A stamp with no
    // offset comes back with the LocalTime spec.
    QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!instant.isValid())
        return std::nullopt;
    // The same wall-clock reading is taken as UTC, not converted from the machine's zone. For
    // example, "T10:00:00" is stored as "T10:00:00.000Z", while "T10:00:00+02:00" becomes
    // "T08:00:00.000Z".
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
    // Unknown keys are checked before any known column. A row {"foo":1} therefore gets PGRST204
    // even though it also lacks user_id.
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
    // A missing id gets a fresh random UUID. An id given explicitly as null is kept, and the loop
    // below then refuses it as a not-null violation.
    if (!row.contains(QStringLiteral("id")))
        row.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    for (const auto &[name, kind] : focusSessionColumns()) {
        const QJsonValue field = row.value(name);
        // `name = name` copies the structured binding into the lambda, because C++17 lambdas
        // cannot capture structured bindings directly.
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
        // Absent and null are treated alike. Only anchor_text may be either; every other column
        // answers 23502.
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
            // The length test keeps only the plain 36-character hyphenated form. QUuid::fromString
            // also accepts braced text, but that is 38 characters and is refused here. The value
            // is stored rewritten by QUuid, so uppercase hex input comes back lowercase.
            if (!field.isString() || uuid.isNull() || field.toString().size() != 36)
                return invalid();
            row.insert(name, uuid.toString(QUuid::WithoutBraces));
            break;
        }
        case Column::Timestamp: {
            // A timestamp sent as a number is refused, just like an unparseable string.
            const auto stamp = field.isString() ? normalizedTimestamp(field.toString()) : std::nullopt;
            if (!stamp)
                return invalid();
            row.insert(name, *stamp);
            break;
        }
        case Column::Integer: {
            const double number = field.toDouble();
            // Only whole numbers are accepted, within ±9.0e15, which stays below 2^53 where every
            // integer a double holds is exact. For example, 3.0 passes, while 3.5 and "3" are
            // refused. The number is stored as sent.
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
            // Every item must be a string. An empty array passes every test below.
            const QJsonArray items = field.toArray();
            if (!field.isArray() ||
                std::any_of(items.begin(), items.end(), [](const QJsonValue &v) { return !v.isString(); }))
                return invalid();
            // More than 1000 items is reported as a check-constraint violation named after the
            // column, for example "focus_sessions_blocked_apps_check".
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
    // The returned row carries the normalized id, user_id and timestamps; its other fields are as
    // sent.
    return row;
}

// Owner-only: the database holds every account's password hash and sessions.
void tightenToOwner(const QString &path, QFileDevice::Permissions ownerOnly) {
    // Missing paths are skipped, so the open() loop can name SQLite journal files that do not
    // exist yet. The mode is replaced only when a group or other bit is set. Callers pass the
    // execute bit for directories so they stay enterable. A failure is only logged.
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

// m_limiter and m_gate read m_options after it is moved in. This only works because m_options is
// declared before them in the class. With the default of 0 threads, 8 ideal threads give 4, and 2
// or 3 give the minimum of 2.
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

// This must succeed before listen(), which refuses while no signer exists. The steps follow their
// dependencies: the directory must exist before the key file, the keys before the signer, and the
// database file's mode before SQLite opens it.
bool LocalBackendServer::open(QString *error) {
    QDir dir(m_options.dataDir);
    if (!dir.exists()) {
        // Owner-only, and so are ~/.local and ~/.local/share when it makes them.
        if (!XdgFolders::makePath(m_options.dataDir)) {
            *error = QStringLiteral("cannot create %1").arg(m_options.dataDir);
            return false;
        }
    } else {
        // Also when an earlier run or another tool left it open to others.
        tightenToOwner(m_options.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    auto secrets = LocalBackendSecrets::loadOrCreate(m_options.dataDir, error);
    if (!secrets)
        return false;
    m_secrets = *secrets;
    // An anonKey option replaces the stored key for this run only; the key file keeps its own
    // value.
    if (m_options.anonKey)
        m_secrets.anonKey = *m_options.anonKey;
    // With an empty key, checkApiKey would refuse every request, because an empty apikey header is
    // answered 401 before any comparison.
    if (m_secrets.anonKey.isEmpty()) {
        *error = QStringLiteral("the anonymous key must not be empty");
        return false;
    }
    m_signer = std::make_unique<AccessTokenSigner>(m_secrets.jwtSecret);
    // Computed once per open with the configured iteration count, so requests reuse it instead of
    // hashing again.
    m_unknownUserHash = PasswordHasher::unmatchableHash(m_options.passwordIterations);
    // Created owner-only before SQLite opens it: its journal files take the database file's mode.
    const QString databasePath = dir.filePath(databaseFileName());
    const QByteArray nativePath = QFile::encodeName(databasePath);
    // There is no O_EXCL here, so an existing database is left as it is. The mode applies only
    // when the file is created, which is why existing files are narrowed by the loop below. A
    // failed open here is not treated as an error; m_store.open decides.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd);
    // The empty suffix is the database itself. The others are SQLite's WAL, shared-memory and
    // rollback-journal files that an earlier run may have left.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        tightenToOwner(databasePath + QLatin1String(suffix), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return m_store.open(databasePath, error);
}

// Returns 0 without listening when open() has not succeeded or the server is already listening.
// m_http is kept only after the bind succeeds, so a failed port can be retried with another.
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

// Gives port 0 while not listening.
QUrl LocalBackendServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_http ? m_http->port() : 0));
}

int LocalBackendServer::openConnections() const {
    return m_http ? m_http->openConnections() : 0;
}

// Static, so it works on any path without an open server. A file that could not be read for a
// reason other than refusal, such as an absent file, starts from an empty object.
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
    XdgFolders::makePath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it over `path` only on commit, so a failed
    // write leaves the old config in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    // The owner-only mode is set before any content is written, so the key never sits in a
    // wider-open file.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(config).toJson());
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// Sync handlers return their answer, which is sent here. Async handlers receive the responder and
// answer later themselves, for example after password work has run off this thread.
void LocalBackendServer::route(const HttpRequest &request, const HttpResponder &responder) {
    using Sync = HttpResponse (LocalBackendServer::*)(const HttpRequest &);
    using Async = void (LocalBackendServer::*)(const HttpRequest &, const HttpResponder &);
    struct Route {
        const char *path;
        const char *method;
        std::variant<Sync, Async> handler;
    };
    // The table is built once. The same path may appear with two methods, as /auth/v1/authorize
    // does.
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
    // Decides between 405 and 404 when no route matches both path and method.
    const bool pathKnown = std::any_of(std::begin(routes), std::end(routes),
                                       [&](const Route &r) { return request.path == QLatin1String(r.path); });
    // The provider page is for the browser to navigate to, not for scripts: no other page's script may read its
    // answers, so none can use it to test passwords.
    const bool crossOrigin = pathKnown && request.path != QLatin1String("/auth/v1/authorize");
    // OPTIONS on a known API path is answered as a preflight. On /auth/v1/authorize it finds no
    // route and gets 405; on an unknown path it gets 404.
    if (crossOrigin && request.method == "OPTIONS")
        return responder.send(preflight(request));
    // Browser clients may call the API from any page, as the hosted gateway allows.
    const HttpResponder answer = crossOrigin ? responder.withHeader("Access-Control-Allow-Origin", "*") : responder;
    // HEAD is GET without the body, which the front leaves out.
    const QByteArray method = request.method == "HEAD" ? QByteArrayLiteral("GET") : request.method;
    for (const Route &candidate : routes) {
        if (request.path != QLatin1String(candidate.path) || method != candidate.method)
            continue;
        // `this->**sync` dereferences the stored pointer to a member function and calls it on this
        // server.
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
    // Echoes the requested headers only when every comma-separated name, once trimmed, is a
    // non-empty run of letters, digits, '-' or '_'. For example, "apikey, content-type" is echoed,
    // while "a,,b" or a name containing a colon is not, and then no Allow-Headers header is sent.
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

// Returns the refusal to send, or nothing when the key matches. The comparison runs in constant
// time, so the answer's timing does not show how much of a sent key is right.
std::optional<HttpResponse> LocalBackendServer::checkApiKey(const HttpRequest &request) const {
    const QByteArray key = request.value("apikey");
    if (key.isEmpty())
        return json({{QStringLiteral("message"), QStringLiteral("No API key found in request")}}, 401);
    if (!AccessTokenSigner::constantTimeEquals(key, m_secrets.anonKey.toUtf8()))
        return json({{QStringLiteral("message"), QStringLiteral("Invalid API key")}}, 401);
    return std::nullopt;
}

// `failure`, when given, receives the reason. insertFocusSessions and aiProxy pass none and answer
// with one generic refusal.
std::optional<LocalBackendServer::Principal> LocalBackendServer::authenticate(const HttpRequest &request,
                                                                              AuthFailure *failure) {
    const auto fail = [failure](AuthFailure why) {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    const QByteArray header = request.value("Authorization");
    // Only these two spellings are accepted; for example, "BEARER x" counts as NoToken. Both
    // prefixes are 7 bytes, which the mid(7) below relies on.
    if (!header.startsWith("Bearer ") && !header.startsWith("bearer "))
        return fail(AuthFailure::NoToken);
    const auto claims = m_signer->verify(header.mid(7).trimmed());
    // The anonymous key is itself a validly signed token, but its role is "anon", so it is refused
    // here as BadToken.
    if (!claims || claims->value(QStringLiteral("role")).toString() != QStringLiteral("authenticated"))
        return fail(AuthFailure::BadToken);
    // Expiry is compared in whole seconds, and a token whose exp equals now is already expired. A
    // missing exp reads as 0 and is expired too.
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

// SessionGone answers 403; every other reason answers 401.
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
    // Reached only for a value outside the four enumerators.
    return authError(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT"));
}

// The order of checks is: key, then token, then JSON, then each row, then the single-object rule,
// and only then the store.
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
    // A single object is handled as a batch of one.
    const QJsonArray input = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    QList<QJsonObject> rows;
    const QUuid owner = QUuid::fromString(principal->userId);
    // Ownership is checked before shape, so a row that is not an object or lacks user_id gets 403
    // rather than 400 when the caller's id is a UUID. The first refused row ends the request
    // before anything is stored.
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
    // Without return=representation, the answer is 201 with no body.
    if (!request.value("Prefer").contains("return=representation"))
        return HttpResponse::empty(201);
    // Answers the bare object rather than an array of one, under the object media type the client
    // asked for.
    if (singleObject)
        return HttpResponse::withBody("application/vnd.pgrst.object+json; charset=utf-8",
                                      QJsonDocument(rows.constFirst()).toJson(QJsonDocument::Compact), 201);
    QJsonArray stored;
    for (const QJsonObject &row : rows)
        stored.append(row);
    return HttpResponse::json(stored, 201);
}

// A request that sends only a bearer token passes the key step; a request that sends a wrong key
// is refused.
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
    // The recommender's error text is sent back as it is, with status 400.
    const auto recommendation = TaskRecommender::recommend(*body, &error);
    if (!recommendation)
        return json({{QStringLiteral("error"), error}}, 400);
    return json(*recommendation);
}

} // namespace halvane

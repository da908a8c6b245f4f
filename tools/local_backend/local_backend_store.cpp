/*
 * Keeps the local backend's accounts, sessions, refresh tokens, one-time sign-in codes and
 * focus-session reports in one SQLite database, reached through a named Qt connection. The
 * constructor picks a unique connection name, open() registers, opens and prepares that
 * connection, and every later method looks it up by name, so open() must succeed before any other
 * call. Single-use records (refresh tokens and sign-in codes) are spent through consumeOnce, whose
 * conditional UPDATE decides which use wins before the row is read back. Query failures come back
 * as empty optionals, false, zero or InsertResult::Failed, or are only logged by the void writers.
 */
#include "local_backend_store.h"

#include "platform/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace halvane {

namespace {

// Extended SQLite result codes for a UNIQUE and a PRIMARY KEY constraint failure; the email column
// and every id or hash key raise one of them on a repeated value.
constexpr int sqliteConstraintUnique = 2067;
constexpr int sqliteConstraintPrimaryKey = 1555;

// Tells a repeated key apart from other failures so that inserts can report Duplicate;
// nativeErrorCode() is a string, and a non-numeric one parses to 0, which matches neither code.
bool isUniqueViolation(const QSqlError &error) {
    const int code = error.nativeErrorCode().toInt();
    return code == sqliteConstraintUnique || code == sqliteConstraintPrimaryKey;
}

void logFailure(const QSqlQuery &query) {
    Log::line(QStringLiteral("❌ Database error: ") + query.lastError().text());
}

} // namespace

// The UUID suffix gives each store its own entry in Qt's process-wide connection registry, so two
// stores never share or replace each other's connection.
LocalBackendStore::LocalBackendStore()
    : m_connectionName(QStringLiteral("halvane-local-backend-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

LocalBackendStore::~LocalBackendStore() {
    {
        // The handle is scoped so it is destroyed before removeDatabase, which expects no
        // QSqlDatabase copies of the connection to remain; passing false keeps this lookup from
        // opening the connection.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

// error must point to a QString; it is written only when false is returned, with the path and the
// driver's or statement's message.
bool LocalBackendStore::open(const QString &path, QString *error) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    // Waits up to 5000 ms for a lock held by another connection to the same file before a
    // statement fails as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, db.lastError().text());
        return false;
    }
    // Runs in order: WAL lets readers proceed during a write, foreign_keys=ON applies per
    // connection and makes the REFERENCES clauses enforced, and IF NOT EXISTS makes reopening an
    // existing file leave its tables as they are.
    const QStringList schema = {
        QStringLiteral("PRAGMA journal_mode=WAL"),
        QStringLiteral("PRAGMA foreign_keys=ON"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, "
                       "password_hash TEXT NOT NULL, created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES "
                       "users(id), created_at INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS refresh_tokens (token_hash BLOB PRIMARY KEY, session_id TEXT NOT "
                       "NULL REFERENCES sessions(id), user_id TEXT NOT NULL, created_at INTEGER NOT NULL, "
                       "used INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS auth_codes (code_hash BLOB PRIMARY KEY, user_id TEXT NOT NULL, "
                       "code_challenge TEXT NOT NULL, expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS focus_sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, "
                       "started_at TEXT NOT NULL, ended_at TEXT NOT NULL, duration_seconds INTEGER NOT NULL, "
                       "anchor_text TEXT, distractions_blocked INTEGER NOT NULL, blocked_apps TEXT NOT NULL, "
                       "blocked_sites TEXT NOT NULL, tasks_completed INTEGER NOT NULL, tasks_total INTEGER NOT NULL, "
                       "drift_count INTEGER NOT NULL, steps_completed INTEGER NOT NULL, total_steps INTEGER NOT NULL, "
                       "received_at INTEGER NOT NULL)"),
    };
    for (const QString &statement : schema) {
        QSqlQuery query(db);
        // Stops at the first failing statement, leaving any tables already created in place.
        if (!query.exec(statement)) {
            *error = QStringLiteral("cannot prepare %1: %2").arg(path, query.lastError().text());
            return false;
        }
    }
    // Databases of earlier versions lack the columns of the refresh-token reuse interval; their rows keep working.
    QSqlQuery columns(db);
    QStringList present;
    if (columns.exec(QStringLiteral("PRAGMA table_info(refresh_tokens)")))
        while (columns.next())
            present.append(columns.value(1).toString());
    // Each missing column is added without a default, so rows written before it read NULL:
    // consumeRefreshToken then sees used_at as 0 and successor as an empty byte array.
    for (const auto &[column, type] : {std::pair{"used_at", "INTEGER"}, std::pair{"successor", "BLOB"}}) {
        if (present.contains(QLatin1String(column)))
            continue;
        QSqlQuery alter(db);
        if (!alter.exec(QStringLiteral("ALTER TABLE refresh_tokens ADD COLUMN %1 %2")
                            .arg(QLatin1String(column), QLatin1String(type)))) {
            *error = QStringLiteral("cannot prepare %1: %2").arg(path, alter.lastError().text());
            return false;
        }
    }
    return true;
}

namespace {

// Expects the column order id, email, password_hash, created_at used by userWhere and users().
LocalBackendStore::User userFrom(const QSqlQuery &query) {
    return {query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
            query.value(3).toLongLong()};
}

} // namespace

// sql is appended after WHERE and must hold exactly one ? for value; only the first matching row
// is returned, and a failed query and no match both give nullopt, the failure also being logged.
std::optional<LocalBackendStore::User> LocalBackendStore::userWhere(const QString &sql, const QString &value) {
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    query.prepare(QStringLiteral("SELECT id, email, password_hash, created_at FROM users WHERE ") + sql);
    query.addBindValue(value);
    if (!query.exec()) {
        logFailure(query);
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    return userFrom(query);
}

std::optional<LocalBackendStore::User> LocalBackendStore::userByEmail(const QString &email) {
    return userWhere(QStringLiteral("email = ?"), email);
}

std::optional<LocalBackendStore::User> LocalBackendStore::userById(const QString &id) {
    return userWhere(QStringLiteral("id = ?"), id);
}

// Sorted by email; a failed query is logged and yields an empty list, which looks the same as
// having no users.
QList<LocalBackendStore::User> LocalBackendStore::users() {
    QList<User> result;
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    if (!query.exec(QStringLiteral("SELECT id, email, password_hash, created_at FROM users ORDER BY email"))) {
        logFailure(query);
        return result;
    }
    while (query.next())
        result.append(userFrom(query));
    return result;
}

// Duplicate covers both a reused email and a reused id, since either raises a code
// isUniqueViolation accepts; only other failures are logged.
LocalBackendStore::InsertResult LocalBackendStore::insertUser(const User &user) {
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    query.prepare(QStringLiteral("INSERT INTO users (id, email, password_hash, created_at) VALUES (?, ?, ?, ?)"));
    query.addBindValue(user.id);
    query.addBindValue(user.email);
    query.addBindValue(user.passwordHash);
    query.addBindValue(user.createdAt);
    if (query.exec())
        return InsertResult::Inserted;
    if (isUniqueViolation(query.lastError()))
        return InsertResult::Duplicate;
    logFailure(query);
    return InsertResult::Failed;
}

// Binds are positional, one per ? in list order; the result tells only success or failure, and
// failures are logged here so the void callers need not do it.
bool LocalBackendStore::execute(const QString &sql, const QVariantList &binds) {
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    query.prepare(sql);
    for (const QVariant &bind : binds)
        query.addBindValue(bind);
    if (query.exec())
        return true;
    logFailure(query);
    return false;
}

// revoked takes its default 0; with foreign keys on, an unknown userId or a repeated sessionId
// makes the insert fail, which is only logged.
void LocalBackendStore::createSession(const QString &sessionId, const QString &userId, qint64 now) {
    execute(QStringLiteral("INSERT INTO sessions (id, user_id, created_at) VALUES (?, ?, ?)"),
            {sessionId, userId, now});
}

// Both ids must match, so a session id presented with another user's id reads as inactive; a query
// failure also reads as inactive.
bool LocalBackendStore::isSessionActive(const QString &sessionId, const QString &userId) {
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    query.prepare(QStringLiteral("SELECT 1 FROM sessions WHERE id = ? AND user_id = ? AND revoked = 0"));
    query.addBindValue(sessionId);
    query.addBindValue(userId);
    if (!query.exec()) {
        logFailure(query);
        return false;
    }
    return query.next();
}

// Revocation only sets the flag; the session's refresh tokens stay stored but stop passing the
// revoked = 0 checks in consumeRefreshToken and isRefreshTokenLive.
void LocalBackendStore::revokeSession(const QString &sessionId) {
    execute(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE id = ?"), {sessionId});
}

// With exceptSessionId the caller's own session survives: for user u with sessions a, b and c and
// except b, only b stays active.
void LocalBackendStore::revokeUserSessions(const QString &userId, const std::optional<QString> &exceptSessionId) {
    if (exceptSessionId)
        execute(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE user_id = ? AND id != ?"),
                {userId, *exceptSessionId});
    else
        execute(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE user_id = ?"), {userId});
}

// The token is stored only by its hash; session_id must name an existing session, while user_id is
// stored as given.
void LocalBackendStore::addRefreshToken(const QByteArray &tokenHash, const TokenOwner &owner, qint64 now) {
    execute(
        QStringLiteral("INSERT INTO refresh_tokens (token_hash, session_id, user_id, created_at) VALUES (?, ?, ?, ?)"),
        {tokenHash, owner.sessionId, owner.userId, now});
}

// updateSql must touch at most the one row keyed by key and carry the not-yet-used condition;
// exactly one affected row shows that this call won. The select then reads that row whatever its
// flags, taking its first two columns as strings.
std::optional<QPair<QString, QString>> LocalBackendStore::consumeOnce(const QString &updateSql,
                                                                      const QVariantList &binds,
                                                                      const QString &selectSql, const QByteArray &key) {
    QSqlDatabase db = QSqlDatabase::database(m_connectionName);
    QSqlQuery update(db);
    // The conditional update is the single-use check: of two racing uses only one changes the row.
    update.prepare(updateSql);
    for (const QVariant &bind : binds)
        update.addBindValue(bind);
    if (!update.exec()) {
        logFailure(update);
        return std::nullopt;
    }
    // 0 rows covers a missing, already used or expired record and a revoked session alike; the
    // causes are not told apart here.
    if (update.numRowsAffected() != 1)
        return std::nullopt;
    QSqlQuery select(db);
    select.prepare(selectSql);
    select.addBindValue(key);
    if (!select.exec() || !select.next())
        return std::nullopt;
    return qMakePair(select.value(0).toString(), select.value(1).toString());
}

// Works in two steps: try to spend the token, and if that fails look for it as already used in a
// live session to report a reuse. A token spent at nowMs 1000 and presented again gives
// AlreadyUsed with usedAtMs 1000 and whatever successor was stored; a token of a revoked session
// gives NotFound in both steps.
LocalBackendStore::RefreshUse LocalBackendStore::consumeRefreshToken(const QByteArray &tokenHash, qint64 nowMs) {
    const auto row =
        consumeOnce(QStringLiteral("UPDATE refresh_tokens SET used = 1, used_at = ? WHERE token_hash = ? AND used = 0 "
                                   "AND session_id IN (SELECT id FROM sessions WHERE revoked = 0)"),
                    {nowMs, tokenHash},
                    QStringLiteral("SELECT user_id, session_id FROM refresh_tokens WHERE token_hash = ?"), tokenHash);
    // usedAtMs and successor stay 0 and empty because the token was used just now by this call.
    if (row)
        return {RefreshUse::Outcome::Consumed, {row->first, row->second}, 0, {}};
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    query.prepare(QStringLiteral("SELECT t.user_id, t.session_id, t.used_at, t.successor FROM refresh_tokens t JOIN "
                                 "sessions s ON s.id = t.session_id WHERE t.token_hash = ? AND t.used = 1 AND "
                                 "s.revoked = 0"));
    query.addBindValue(tokenHash);
    if (!query.exec()) {
        logFailure(query);
        // A default RefreshUse is NotFound with an empty owner.
        return {};
    }
    if (!query.next())
        return {};
    return {RefreshUse::Outcome::AlreadyUsed,
            {query.value(0).toString(), query.value(1).toString()},
            query.value(2).toLongLong(),
            query.value(3).toByteArray()};
}

// An unknown tokenHash updates no row and is not reported, because execute succeeds on zero
// affected rows.
void LocalBackendStore::setRefreshSuccessor(const QByteArray &tokenHash, const QByteArray &sealedSuccessor) {
    execute(QStringLiteral("UPDATE refresh_tokens SET successor = ? WHERE token_hash = ?"),
            {sealedSuccessor, tokenHash});
}

// Read-only: unlike consumeRefreshToken it does not mark the token, and a query failure reads as
// not live.
bool LocalBackendStore::isRefreshTokenLive(const QByteArray &tokenHash) {
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    query.prepare(QStringLiteral("SELECT 1 FROM refresh_tokens t JOIN sessions s ON s.id = t.session_id WHERE "
                                 "t.token_hash = ? AND t.used = 0 AND s.revoked = 0"));
    query.addBindValue(tokenHash);
    if (!query.exec()) {
        logFailure(query);
        return false;
    }
    return query.next();
}

// expiresAt is compared with the now passed to consumeAuthCode, so both must use the same clock
// and unit.
void LocalBackendStore::addAuthCode(const QByteArray &codeHash, const AuthCode &code, qint64 expiresAt) {
    execute(
        QStringLiteral("INSERT INTO auth_codes (code_hash, user_id, code_challenge, expires_at) VALUES (?, ?, ?, ?)"),
        {codeHash, code.userId, code.codeChallenge, expiresAt});
}

// The expiry test is strict: a code with expires_at 5000 is accepted at now 4999 and refused at
// now 5000, and a refused expired code is left unmarked.
std::optional<LocalBackendStore::AuthCode> LocalBackendStore::consumeAuthCode(const QByteArray &codeHash, qint64 now) {
    const auto row = consumeOnce(
        QStringLiteral("UPDATE auth_codes SET used = 1 WHERE code_hash = ? AND used = 0 AND expires_at > ?"),
        {codeHash, now}, QStringLiteral("SELECT user_id, code_challenge FROM auth_codes WHERE code_hash = ?"),
        codeHash);
    if (!row)
        return std::nullopt;
    return AuthCode{row->first, row->second};
}

// Every insert runs in one transaction, and the first failing row rolls back the rows before it,
// so a batch with one repeated id stores nothing and returns Duplicate.
LocalBackendStore::InsertResult LocalBackendStore::insertFocusSessions(const QList<QJsonObject> &rows, qint64 now) {
    QSqlDatabase db = QSqlDatabase::database(m_connectionName);
    if (!db.transaction())
        return InsertResult::Failed;
    const auto text = [](const QJsonObject &row, const char *key) { return row.value(QLatin1String(key)).toString(); };
    // JSON numbers are doubles: a missing or non-numeric field becomes 0, and a fraction such as
    // 12.7 is truncated to 12.
    const auto integer = [](const QJsonObject &row, const char *key) {
        return static_cast<qint64>(row.value(QLatin1String(key)).toDouble());
    };
    // Stores an array as compact JSON text such as ["a","b"]; a missing or non-array field is
    // stored as [].
    const auto list = [](const QJsonObject &row, const char *key) {
        return QString::fromUtf8(QJsonDocument(row.value(QLatin1String(key)).toArray()).toJson(QJsonDocument::Compact));
    };
    for (const QJsonObject &row : rows) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "INSERT INTO focus_sessions (id, user_id, started_at, ended_at, duration_seconds, anchor_text, "
            "distractions_blocked, blocked_apps, blocked_sites, tasks_completed, tasks_total, drift_count, "
            "steps_completed, total_steps, received_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Missing string fields become empty strings rather than NULL, so the NOT NULL columns
        // accept them.
        query.addBindValue(text(row, "id"));
        query.addBindValue(text(row, "user_id"));
        query.addBindValue(text(row, "started_at"));
        query.addBindValue(text(row, "ended_at"));
        query.addBindValue(integer(row, "duration_seconds"));
        // anchor_text is the only nullable column: a missing or non-string value binds a typed
        // null QString, which is stored as NULL.
        query.addBindValue(row.contains(QLatin1String("anchor_text")) &&
                                   row.value(QLatin1String("anchor_text")).isString()
                               ? QVariant(text(row, "anchor_text"))
                               : QVariant(QMetaType::fromType<QString>()));
        query.addBindValue(integer(row, "distractions_blocked"));
        query.addBindValue(list(row, "blocked_apps"));
        query.addBindValue(list(row, "blocked_sites"));
        query.addBindValue(integer(row, "tasks_completed"));
        query.addBindValue(integer(row, "tasks_total"));
        query.addBindValue(integer(row, "drift_count"));
        query.addBindValue(integer(row, "steps_completed"));
        query.addBindValue(integer(row, "total_steps"));
        // received_at is the server's time of storing, not a field of the row.
        query.addBindValue(now);
        if (!query.exec()) {
            // A repeated id is reported as Duplicate without logging; any other failure is logged
            // first.
            const bool duplicate = isUniqueViolation(query.lastError());
            if (!duplicate)
                logFailure(query);
            db.rollback();
            return duplicate ? InsertResult::Duplicate : InsertResult::Failed;
        }
    }
    // An empty rows list still opens and commits a transaction and returns Inserted.
    return db.commit() ? InsertResult::Inserted : InsertResult::Failed;
}

// A failed query and a user with no rows both give 0.
qint64 LocalBackendStore::focusSessionCount(const QString &userId) {
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM focus_sessions WHERE user_id = ?"));
    query.addBindValue(userId);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

} // namespace halvane

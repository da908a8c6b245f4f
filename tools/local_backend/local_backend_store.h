#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>

namespace halvane {

// The local backend's SQLite database: users, sessions, refresh tokens, one-time sign-in codes and the rows of
// "focus_sessions". Every statement is prepared; only the owning thread may use it.
class LocalBackendStore {
public:
    struct User {
        QString id;
        QString email;
        QString passwordHash;
        qint64 createdAt = 0;
    };
    struct TokenOwner {
        QString userId;
        QString sessionId;
    };
    struct AuthCode {
        QString userId;
        QString codeChallenge;
    };
    enum class InsertResult { Inserted, Duplicate, Failed };
    struct RefreshUse {
        enum class Outcome { Consumed, AlreadyUsed, NotFound };
        Outcome outcome = Outcome::NotFound;
        TokenOwner owner;     // set unless NotFound
        qint64 usedAtMs = 0;  // AlreadyUsed: when it was first used
        QByteArray successor; // AlreadyUsed: the token that replaced it, sealed with it (empty when none)
    };

    LocalBackendStore();
    ~LocalBackendStore();
    LocalBackendStore(const LocalBackendStore &) = delete;
    LocalBackendStore &operator=(const LocalBackendStore &) = delete;

    bool open(const QString &path, QString *error);

    std::optional<User> userByEmail(const QString &email);
    std::optional<User> userById(const QString &id);
    QList<User> users();
    InsertResult insertUser(const User &user);

    void createSession(const QString &sessionId, const QString &userId, qint64 now);
    bool isSessionActive(const QString &sessionId, const QString &userId);
    void revokeSession(const QString &sessionId);
    void revokeUserSessions(const QString &userId, const std::optional<QString> &exceptSessionId = std::nullopt);

    void addRefreshToken(const QByteArray &tokenHash, const TokenOwner &owner, qint64 now);
    // Marks the token used and gives its owner, once. A token of a revoked session, or not issued, is not found; a
    // token used before is reported as such, with its owner, the time of its use and its successor.
    RefreshUse consumeRefreshToken(const QByteArray &tokenHash, qint64 nowMs);
    void setRefreshSuccessor(const QByteArray &tokenHash, const QByteArray &sealedSuccessor);
    // Issued, not used yet, and its session not ended.
    bool isRefreshTokenLive(const QByteArray &tokenHash);

    void addAuthCode(const QByteArray &codeHash, const AuthCode &code, qint64 expiresAt);
    // Once and only before it expires.
    std::optional<AuthCode> consumeAuthCode(const QByteArray &codeHash, qint64 now);

    // All rows or none.
    InsertResult insertFocusSessions(const QList<QJsonObject> &rows, qint64 now);
    qint64 focusSessionCount(const QString &userId);

private:
    bool execute(const QString &sql, const QVariantList &binds);
    std::optional<User> userWhere(const QString &sql, const QString &value);
    // Runs a conditional update that marks one row used and, when it changed exactly one row, returns the two
    // columns `selectSql` reads for `key`.
    std::optional<QPair<QString, QString>> consumeOnce(const QString &updateSql, const QVariantList &binds,
                                                       const QString &selectSql, const QByteArray &key);

    QString m_connectionName;
};

} // namespace halvane

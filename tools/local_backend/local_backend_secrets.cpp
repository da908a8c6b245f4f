/*
 * Loads the server's signing secret and anonymous key from the key file in the data directory, or
 * generates both when the file is absent. A new secret is 32 random bytes, and the anonymous key
 * is a token signed with that secret; both are stored as JSON in a file that is created
 * exclusively with owner-only mode. An existing file is never rewritten. It is accepted only when
 * its secret decodes to at least 32 bytes and its anonymous key is present; otherwise it is
 * reported as invalid.
 */
#include "local_backend_secrets.h"

#include "access_token_signer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

namespace {

// Takes the bytes from the operating system's generator rather than a seeded one, because they
// become key material.
QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

// O_EXCL with mode 0600: the secret is never readable by others, not even for a moment, and a file that appeared
// meanwhile is not replaced.
bool writeNewPrivateFile(const QString &path, const QByteArray &contents, QString *error) {
    const QByteArray native = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of any child process. If another process creates the file
    // between the caller's existence check and this call, O_EXCL makes this call fail instead of
    // overwriting that file.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    qsizetype written = 0;
    // A single write may store only part of the buffer, so this loops until every byte is written.
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, static_cast<size_t>(contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        // The partial file is removed. A truncated key file left behind would be refused on the
        // next start and left as it is.
        if (n <= 0) {
            *error = QStringLiteral("cannot write %1").arg(path);
            ::close(fd);
            ::unlink(native.constData());
            return false;
        }
        written += n;
    }
    ::fsync(fd);
    ::close(fd);
    return true;
}

} // namespace

std::optional<LocalBackendSecrets> LocalBackendSecrets::loadOrCreate(const QString &dataDir, QString *error) {
    const QString path = QDir(dataDir).filePath(keyFileName());
    QFile file(path);
    // Only a missing file leads to generation. A file that exists but is broken goes down the
    // reading path and is reported there.
    if (!file.exists()) {
        LocalBackendSecrets secrets;
        secrets.jwtSecret = randomBytes(32);
        const AccessTokenSigner signer(secrets.jwtSecret);
        // Shaped like a hosted project's anonymous key: a token of role "anon" signed with the project secret.
        secrets.anonKey = QString::fromLatin1(signer.sign(
            QJsonObject{{QStringLiteral("iss"), QStringLiteral("halvane-local-backend")},
                        {QStringLiteral("role"), QStringLiteral("anon")},
                        {QStringLiteral("iat"), QDateTime::currentSecsSinceEpoch()},
                        {QStringLiteral("ref"), QString::fromLatin1(AccessTokenSigner::base64Url(randomBytes(9)))}}));
        const QJsonObject stored{
            {QStringLiteral("jwtSecret"), QString::fromLatin1(AccessTokenSigner::base64Url(secrets.jwtSecret))},
            {QStringLiteral("anonKey"), secrets.anonKey}};
        if (!writeNewPrivateFile(path, QJsonDocument(stored).toJson(), error))
            return std::nullopt;
        return secrets;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    // A key file others can read may have leaked; tighten it and carry on.
    if (file.permissions() &
        (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther))
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Reads at most 64 KiB. A longer file is cut off, fails to parse, and is then reported as
    // invalid.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(64 * 1024));
    const QJsonObject object = doc.object();
    // This is the same unpadded URL alphabet that base64Url writes above. Any stray character
    // makes `secret` empty rather than a partly decoded value.
    const auto secret = QByteArray::fromBase64Encoding(object.value(QStringLiteral("jwtSecret")).toString().toLatin1(),
                                                       QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                                           QByteArray::AbortOnBase64DecodingErrors);
    const QString anonKey = object.value(QStringLiteral("anonKey")).toString();
    // A secret shorter than the 32 bytes that generation makes is refused, and so is a missing or
    // empty anonymous key.
    if (!doc.isObject() || !secret || secret.decoded.size() < 32 || anonKey.isEmpty()) {
        *error = QStringLiteral("%1 is not a valid key file; it was left untouched (move it away to start afresh, "
                                "which signs every user out)")
                     .arg(path);
        return std::nullopt;
    }
    return LocalBackendSecrets{*secret, anonKey};
}

} // namespace halvane

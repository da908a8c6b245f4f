#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace halvane {

// HS256 tokens in JWT form (header.payload.signature, base64url without padding).
class AccessTokenSigner {
public:
    explicit AccessTokenSigner(QByteArray secret) : m_secret(std::move(secret)) {}

    QByteArray sign(const QJsonObject &claims) const;
    // The claims when the token is well formed, names HS256 and carries our signature; expiry is the caller's to
    // check against its own clock.
    std::optional<QJsonObject> verify(const QByteArray &token) const;

    // Equal sizes and contents, in time that does not depend on where they differ.
    static bool constantTimeEquals(const QByteArray &a, const QByteArray &b);
    static QByteArray base64Url(const QByteArray &data);

private:
    QByteArray mac(const QByteArray &signingInput) const;

    QByteArray m_secret;
};

} // namespace halvane

/*
 * Signs and checks HS256 tokens of the form header.payload.signature, each part base64url without
 * padding. sign builds the fixed header, joins the two compact JSON parts with a dot and appends
 * the HMAC-SHA256 of that joined text under the secret. verify recomputes that MAC over the first
 * two parts exactly as received and compares it in constant time before it decodes or parses
 * anything else.
 */
#include "access_token_signer.h"

#include <QJsonDocument>
#include <QList>
#include <QMessageAuthenticationCode>

namespace halvane {

namespace {
// URL-safe alphabet without '=' padding, shared by the encoder and the canonical check below.
constexpr auto urlOptions = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Only the one canonical spelling: no padding, no stray bits in the last character. A token that can be written
// in several ways could slip past a list of revoked or seen tokens.
std::optional<QByteArray> decodeBase64Url(const QByteArray &text) {
    // Decoding is strict, and the result must then re-encode to the input byte for byte; a last
    // character whose unused low bits are set decodes but re-encodes differently, so it is
    // refused.
    auto result = QByteArray::fromBase64Encoding(text, urlOptions | QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.toBase64(urlOptions) != text)
        return std::nullopt;
    return *result;
}
} // namespace

QByteArray AccessTokenSigner::base64Url(const QByteArray &data) {
    return data.toBase64(urlOptions);
}

// HMAC-SHA256 of the signing input under the secret, always 32 bytes.
QByteArray AccessTokenSigner::mac(const QByteArray &signingInput) const {
    return QMessageAuthenticationCode::hash(signingInput, m_secret, QCryptographicHash::Sha256);
}

QByteArray AccessTokenSigner::sign(const QJsonObject &claims) const {
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("HS256")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const QByteArray input = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                             base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return input + '.' + base64Url(mac(input));
}

std::optional<QJsonObject> AccessTokenSigner::verify(const QByteArray &token) const {
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    // The signature is checked before header or payload are decoded, so unsigned input never
    // reaches the JSON parser; the MAC covers the parts' text as sent, hence the canonical-only
    // decoding.
    const auto signature = decodeBase64Url(parts[2]);
    if (!signature || !constantTimeEquals(mac(parts[0] + '.' + parts[1]), *signature))
        return std::nullopt;
    const auto header = decodeBase64Url(parts[0]);
    const auto payload = decodeBase64Url(parts[1]);
    if (!header || !payload)
        return std::nullopt;
    const QJsonDocument headerDoc = QJsonDocument::fromJson(*header);
    const QJsonDocument payloadDoc = QJsonDocument::fromJson(*payload);
    // Even with a matching MAC, a header naming any algorithm but HS256 is refused.
    if (!headerDoc.isObject() ||
        headerDoc.object().value(QStringLiteral("alg")).toString() != QStringLiteral("HS256") || !payloadDoc.isObject())
        return std::nullopt;
    return payloadDoc.object();
}

// Returns early only on differing sizes; for equal sizes every byte pair is XORed into diff, so
// the loop always runs the full length.
bool AccessTokenSigner::constantTimeEquals(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace halvane

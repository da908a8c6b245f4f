/*
 * Builds the JSON answers the endpoints share, each marked no-store. Auth errors carry the code
 * and the message, each under two keys, plus any extra fields. REST errors carry code, message,
 * details and a null hint. Request bodies parse to an object or to nothing.
 */
#include "local_backend_messages.h"

#include <QJsonDocument>

namespace halvane::local_backend {

HttpResponse json(const QJsonObject &object, int status) {
    HttpResponse response = HttpResponse::json(object, status);
    response.setHeader("Cache-Control", "no-store");
    return response;
}

HttpResponse authError(int status, const QString &code, const QString &message, const QJsonObject &extra) {
    QJsonObject body{{QStringLiteral("code"), code},
                     {QStringLiteral("error_code"), code},
                     {QStringLiteral("msg"), message},
                     {QStringLiteral("message"), message}};
    // Extra keys are inserted last, so an extra named code or message replaces the standard value.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        body.insert(it.key(), it.value());
    HttpResponse response = json(body, status);
    response.setHeader("X-Supabase-Api-Version", "2024-01-01");
    return response;
}

HttpResponse restError(int status, const QString &code, const QString &message, const QJsonValue &details) {
    return json({{QStringLiteral("code"), code},
                 {QStringLiteral("message"), message},
                 {QStringLiteral("details"), details},
                 {QStringLiteral("hint"), QJsonValue::Null}},
                status);
}

std::optional<QJsonObject> jsonObjectBody(const HttpRequest &request) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    // Valid JSON that is an array or a scalar also yields nothing, so callers treat it as a parse
    // error.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace halvane::local_backend

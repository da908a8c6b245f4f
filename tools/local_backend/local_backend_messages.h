#pragma once

#include "http_request.h"
#include "http_response.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace halvane::local_backend {

// Answers and request bodies as both the authentication endpoints and the data endpoints read and write them.

// A JSON answer that no cache keeps.
HttpResponse json(const QJsonObject &object, int status = 200);
// The error shape of the hosted authentication service in its dated API version (announced in a header), with
// the text also under "msg" and the code under "error_code" for clients that read the earlier shape.
HttpResponse authError(int status, const QString &code, const QString &message, const QJsonObject &extra = {});
// The error shape of the hosted table service.
HttpResponse restError(int status, const QString &code, const QString &message,
                       const QJsonValue &details = QJsonValue::Null);
// The body as a JSON object; nothing when it is not one.
std::optional<QJsonObject> jsonObjectBody(const HttpRequest &request);

} // namespace halvane::local_backend

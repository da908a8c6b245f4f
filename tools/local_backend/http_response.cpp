/*
 * Builds HTTP responses and writes them as HTTP/1.1 text. json and withBody set a Content-Type
 * header and a body, while empty sets only a status. setHeader keeps one header per name, and
 * serialize adds Content-Length and, for a closing answer, Connection from its arguments.
 */
#include "http_response.h"

#include <QJsonDocument>

namespace halvane {

HttpResponse HttpResponse::json(const QJsonObject &object, int status) {
    return withBody(QByteArrayLiteral("application/json"), QJsonDocument(object).toJson(QJsonDocument::Compact),
                    status);
}

HttpResponse HttpResponse::json(const QJsonArray &array, int status) {
    return withBody(QByteArrayLiteral("application/json"), QJsonDocument(array).toJson(QJsonDocument::Compact), status);
}

HttpResponse HttpResponse::withBody(const QByteArray &contentType, const QByteArray &body, int status) {
    HttpResponse response;
    response.status = status;
    response.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    response.body = body;
    return response;
}

HttpResponse HttpResponse::empty(int status) {
    HttpResponse response;
    response.status = status;
    return response;
}

void HttpResponse::setHeader(const QByteArray &name, const QByteArray &value) {
    // Removes every header of that name, in any case, before appending, so the last value set wins
    // and moves to the end.
    headers.removeIf([&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

// The first match wins, with names compared without case.
QByteArray HttpResponse::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QByteArray HttpResponse::serialize(bool closeAfter, bool withBody) const {
    // The status line, for example "HTTP/1.1 404 Not Found".
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    // A 204 carries no body and so no length.
    if (status != 204)
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Only a closing answer says so, since keeping the connection is the HTTP/1.1 default.
    if (closeAfter)
        out += "Connection: close\r\n";
    out += "\r\n";
    // A HEAD answer tells the length of the body it leaves out.
    if (status != 204 && withBody)
        out += body;
    return out;
}

// Status codes not listed get the generic phrase "Status", so the status line still has three
// parts.
QByteArray HttpResponse::reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

} // namespace halvane

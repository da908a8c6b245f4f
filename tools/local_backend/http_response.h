#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

namespace halvane {

// One HTTP answer; the front adds the framing (status line, Content-Length, Connection).
struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Once this answer is out, the connection's next request is left unread this long (not sent): a client told to
    // come back later cannot make the server busy with refusing it.
    double restSeconds = 0;

    static HttpResponse json(const QJsonObject &object, int status = 200);
    static HttpResponse json(const QJsonArray &array, int status = 200);
    static HttpResponse withBody(const QByteArray &contentType, const QByteArray &body, int status = 200);
    static HttpResponse empty(int status);

    // Replaces every header of that name.
    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;

    QByteArray serialize(bool closeAfter, bool withBody = true) const;
    static QByteArray reasonPhrase(int status);
};

} // namespace halvane

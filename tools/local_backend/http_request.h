#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace halvane {

// One whole HTTP/1.1 request as the local backend's front read it.
struct HttpRequest {
    QByteArray method;
    QString path; // percent-decoded
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case, in the order sent
    QByteArray body;
    QHostAddress peer;
    quint64 connectionId = 0; // unique within the run

    // The first value of a header; names compare case-insensitively.
    QByteArray value(const QByteArray &name) const {
        const QByteArray lower = name.toLower();
        for (const auto &[key, headerValue] : headers)
            if (key == lower)
                return headerValue;
        return {};
    }
};

} // namespace halvane

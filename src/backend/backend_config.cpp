/*
 * Turns the backend configuration file into a BackendConfig, giving the empty, unconfigured value
 * whenever anything is wrong. load reads the file through ConfigFileReader and passes its bytes to
 * fromJson. fromJson checks the field types, the URL's shape and its scheme, and allows plain http
 * only to this machine. isLocal applies the same loopback test to a configuration that was already
 * accepted.
 */
#include "backend/backend_config.h"

#include "platform/app_config.h"
#include "platform/config_file_reader.h"

#include "platform/log.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace halvane {

namespace {

bool isLoopbackHost(const QString &host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// One configuration file holds the backend project and the landing page.
QString BackendConfig::defaultPath() {
    return AppConfig::defaultPath();
}

BackendConfig BackendConfig::load(const QString &path) {
    const ConfigFileReader::Result file = ConfigFileReader::read(path);
    if (file.status == ConfigFileReader::Result::Status::missing)
        return {};
    if (file.status == ConfigFileReader::Result::Status::refused) {
        Log::line(QStringLiteral("⚠️ Cannot read backend configuration %1: %2; running without a backend")
                      .arg(Log::printable(path), file.problem));
        return {};
    }
    return fromJson(file.bytes, Log::printable(path));
}

BackendConfig BackendConfig::fromJson(const QByteArray &bytes, const QString &origin) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (!document.isObject()) {
        Log::line(QStringLiteral("⚠️ Backend configuration %1 is not a JSON object; running without a backend")
                      .arg(origin));
        return {};
    }
    const QJsonObject object = document.object();
    const QJsonValue url = object.value(QStringLiteral("backendURL"));
    const QJsonValue key = object.value(QStringLiteral("backendAnonKey"));
    // A missing or null field is allowed and reads as empty. Any other type that is not a string,
    // such as a number or an object, refuses the whole configuration instead of being converted.
    if ((!url.isUndefined() && !url.isNull() && !url.isString()) ||
        (!key.isUndefined() && !key.isNull() && !key.isString())) {
        Log::line(
            QStringLiteral("⚠️ Backend configuration %1 has a value of the wrong type; running without a backend")
                .arg(origin));
        return {};
    }
    const QString urlText = url.toString().trimmed();
    // A blank URL is the quiet way to run without a backend, and it writes no log line.
    if (urlText.isEmpty())
        return {};

    QUrl base(urlText, QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    const bool clearText = scheme == QLatin1String("http");
    // Only scheme, host, port and path may be set. A URL with a query, a fragment or user info is
    // refused outright.
    if (!base.isValid() || base.host().isEmpty() || (scheme != QLatin1String("https") && !clearText) ||
        base.hasQuery() || base.hasFragment() || !base.userInfo().isEmpty()) {
        Log::line(QStringLiteral("⚠️ Backend URL in %1 is not a usable http(s) address; running without a backend")
                      .arg(origin));
        return {};
    }
    // Tokens and passwords travel in these requests: plain http only to this machine.
    if (clearText && !isLoopbackHost(base.host())) {
        Log::line(
            QStringLiteral("⚠️ Backend URL in %1 uses plain http to another machine; running without a backend")
                .arg(origin));
        return {};
    }
    // Trailing slashes are chopped, so "/api//" becomes "/api" and "/" becomes empty; a base
    // written with or without them gives the same result.
    QString path = base.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    base.setPath(path);

    BackendConfig config;
    config.backendURL = base;
    // A missing key leaves this empty, yet the configuration still counts as configured, because
    // isConfigured looks only at the URL.
    config.backendAnonKey = key.toString();
    return config;
}

bool BackendConfig::isLocal() const {
    if (!isConfigured())
        return false;
    const QString host = backendURL.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

} // namespace halvane

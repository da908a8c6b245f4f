/*
 * Loads the deployment's JSON configuration into an AppConfig and checks each address before
 * taking it. load reads the file through ConfigFileReader, parses it as one JSON object, then
 * passes each key through readText and one of the two URL checks. Any failure logs one line and
 * leaves that field at its default, so the caller always gets a usable config. Landing pages may
 * be http or https but must fit the extension's length limit; terms and privacy pages must be
 * https.
 */
#include "platform/app_config.h"

#include "platform/config_file_reader.h"
#include "platform/log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>

namespace halvane {

namespace {

// Reads one optional text value; anything but a string is refused with a log line naming the key.
void readText(const QJsonObject &object, const QString &key, const QString &path, QString &target) {
    // Undefined and null both count as absent: target keeps its value and nothing is logged.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return;
    if (!value.isString()) {
        Log::line(QStringLiteral("⚠️ Configuration %1: \"%2\" is not a text; using the default").arg(path, key));
        return;
    }
    target = value.toString();
}

} // namespace

QString AppConfig::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/halvane/config.json");
}

bool AppConfig::isValidLandingPageURL(const QString &text) {
    // Length is checked before anything else, so an over-long text is refused before QUrl ever
    // parses it.
    if (text.size() > kMaxLandingPageURLChars)
        return false;
    // Quotes and backslashes would end the string literal in the browser scripts the address is
    // written into unchanged.
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.isSpace())
            return false;
    }
    // A text such as "mailto:x" or "https:/path" parses but has no host, so it is refused here.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Same character check as for landing pages, but with no length limit and no quote or backslash
// ban; only https is accepted.
bool AppConfig::isValidPageURL(const QString &text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.isSpace())
            return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

AppConfig AppConfig::load(const QString &path) {
    AppConfig config;
    const ConfigFileReader::Result file = ConfigFileReader::read(path);
    if (file.status == ConfigFileReader::Result::Status::missing)
        return config;
    // The path is made printable once and used in every log line below.
    const QString shownPath = Log::printable(path);
    if (file.status == ConfigFileReader::Result::Status::refused) {
        Log::line(QStringLiteral("⚠️ Configuration %1 cannot be read (%2); using the defaults")
                      .arg(shownPath, file.problem));
        return config;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Log::line(QStringLiteral("⚠️ Configuration %1 is not a JSON object; using the defaults").arg(shownPath));
        return config;
    }
    const QJsonObject object = document.object();

    QString landing;
    readText(object, QStringLiteral("landingPageURL"), shownPath, landing);
    // An explicit "" is treated like an absent key: landingPageURL stays empty and nothing is
    // logged.
    if (landing.isEmpty()) {
        // Not named: the app's own page.
    } else if (isValidLandingPageURL(landing)) {
        config.landingPageURL = landing;
    } else if (landing.size() > kMaxLandingPageURLChars) {
        Log::line(
            QStringLiteral("⚠️ Configuration %1: landingPageURL refused (longer than %2 characters, which the "
                           "browser extension does not open); using the app's own page")
                .arg(shownPath)
                .arg(kMaxLandingPageURLChars));
    } else {
        Log::line(QStringLiteral("⚠️ Configuration %1: landingPageURL \"%2\" refused (needs an absolute http or "
                                 "https address without quotes or backslashes); using the app's own page")
                      .arg(shownPath, Log::printableAddress(landing)));
    }
    // Terms and privacy go through the same steps; the pointer writes into config only when the
    // address passes isValidPageURL.
    for (auto [key, target] : {std::pair{QStringLiteral("termsURL"), &config.termsURL},
                               std::pair{QStringLiteral("privacyURL"), &config.privacyURL}}) {
        QString page;
        readText(object, key, shownPath, page);
        if (page.isEmpty())
            continue;
        if (isValidPageURL(page))
            *target = page;
        else
            Log::line(QStringLiteral("⚠️ Configuration %1: %2 \"%3\" refused (needs an absolute https address)")
                          .arg(shownPath, key, Log::printableAddress(page)));
    }
    return config;
}

} // namespace halvane

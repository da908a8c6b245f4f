/*
 * Asks the backend's ai-proxy function how to set up a dive for a task and turns its JSON answer
 * into an AnalysisResult. The result records convert to and from JSON. AnalysisResult also expands
 * named website groups into domains and builds an AnchorChain. analyzeTask first obtains an access
 * token from AuthManager, then posts the request through the BackendClient. Every failure path
 * goes through fail, which sets lastError, clears isAnalyzing and completes with nothing. Both
 * callbacks hold the analyzer through a QPointer and return silently if it was destroyed, so done
 * is then never called.
 */
#include "backend/ai_task_analyzer.h"

#include "backend/auth_manager.h"
#include "backend/backend_client.h"
#include "backend/published.h"
#include "platform/log.h"
#include "platform/stored_json.h"
#include "session/website_grouping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace halvane {

namespace {

// Stateless strict decoding: bytes that are not valid UTF-8 give nullopt rather than replacement
// characters, and callers then use their own fallback text.
std::optional<QString> utf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// Result records

QJsonObject AITaskAnalyzer::AnchorStepResponse::toJson() const {
    return QJsonObject{{QStringLiteral("step"), step},
                       {QStringLiteral("minutes"), minutes},
                       {QStringLiteral("depth"), depth},
                       {QStringLiteral("encouragement"), encouragement}};
}

std::optional<AITaskAnalyzer::AnchorStepResponse>
AITaskAnalyzer::AnchorStepResponse::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    // ok() is checked once after all four reads; if the reader reports failure, the step is
    // dropped as a whole.
    stored::ObjectReader reader(value);
    AnchorStepResponse step;
    step.step = reader.text(QStringLiteral("step"));
    step.minutes = reader.integer(QStringLiteral("minutes"));
    step.depth = reader.integer(QStringLiteral("depth"));
    step.encouragement = reader.text(QStringLiteral("encouragement"));
    if (!reader.ok())
        return std::nullopt;
    return step;
}

QJsonObject AITaskAnalyzer::AnalysisResult::toJson() const {
    QJsonObject object{{QStringLiteral("allowedApps"), QJsonArray::fromStringList(allowedApps)},
                       {QStringLiteral("blockedDomains"), QJsonArray::fromStringList(blockedDomains)},
                       {QStringLiteral("suggestedDuration"), suggestedDuration},
                       {QStringLiteral("reasoning"), reasoning}};
    // Unset optionals are left out, so fromJson reads them back as absent.
    if (blockedWebsiteGroups)
        object.insert(QStringLiteral("blockedWebsiteGroups"), QJsonArray::fromStringList(*blockedWebsiteGroups));
    if (anchorChain)
        object.insert(QStringLiteral("anchorChain"),
                      stored::fromList(*anchorChain, [](const AnchorStepResponse &s) { return s.toJson(); }));
    if (loopPoint)
        object.insert(QStringLiteral("loopPoint"), *loopPoint);
    if (surfaceAfterMinutes)
        object.insert(QStringLiteral("surfaceAfterMinutes"), *surfaceAfterMinutes);
    return object;
}

std::optional<AITaskAnalyzer::AnalysisResult> AITaskAnalyzer::AnalysisResult::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // The reader takes the fields that must be there. The optional lists are read from the object
    // directly, because absent or null means unset for them.
    stored::ObjectReader reader(value);
    AnalysisResult result;
    result.allowedApps = reader.texts(QStringLiteral("allowedApps"));
    result.blockedDomains = reader.texts(QStringLiteral("blockedDomains"));
    result.suggestedDuration = reader.integer(QStringLiteral("suggestedDuration"));
    result.reasoning = reader.text(QStringLiteral("reasoning"));
    result.loopPoint = reader.optionalInteger(QStringLiteral("loopPoint"));
    result.surfaceAfterMinutes = reader.optionalInteger(QStringLiteral("surfaceAfterMinutes"));
    bool ok = reader.ok();

    const QJsonValue groups = object.value(QStringLiteral("blockedWebsiteGroups"));
    // Missing or null leaves the groups unset. A value that toTexts cannot turn into texts rejects
    // the whole result.
    if (!groups.isUndefined() && !groups.isNull()) {
        result.blockedWebsiteGroups = stored::toTexts(groups);
        ok = ok && result.blockedWebsiteGroups.has_value();
    }
    const QJsonValue steps = object.value(QStringLiteral("anchorChain"));
    if (!steps.isUndefined() && !steps.isNull()) {
        // When toList gives nothing, the whole result is rejected, not just the chain.
        result.anchorChain = stored::toList<AnchorStepResponse>(steps, &AnchorStepResponse::fromJson);
        ok = ok && result.anchorChain.has_value();
    }
    if (!ok)
        return std::nullopt;
    return result;
}

// A name the table does not know gives an empty list.
QStringList AITaskAnalyzer::builtInGroupDomains(const QString &lowerCaseName) {
    // The groupings' own table, so a grouping the analysis named shows as active afterwards.
    return WebsiteGrouping::builtInDomains(lowerCaseName).value_or(QStringList{});
}

QStringList AITaskAnalyzer::AnalysisResult::allBlockedDomains() const {
    // The set removes duplicates: blockedDomains ["a.com"] plus a group that also holds a.com
    // yields a.com once.
    QSet<QString> domains(blockedDomains.cbegin(), blockedDomains.cend());
    if (blockedWebsiteGroups) {
        for (const QString &group : *blockedWebsiteGroups) {
            // Names are lowered before lookup, so "Social" and "social" match the same group.
            const QStringList members = builtInGroupDomains(group.toLower());
            domains.unite(QSet<QString>(members.cbegin(), members.cend()));
        }
    }
    return QStringList(domains.cbegin(), domains.cend());
}

// The default chain built with an empty anchor, of which only the steps are kept.
QList<AnchorStep> AITaskAnalyzer::fallbackSteps() {
    return defaultAnchorChain(QString()).steps;
}

AnchorChain AITaskAnalyzer::AnalysisResult::makeAnchorChain(const QString &anchor) const {
    AnchorChain chain;
    chain.anchor = anchor;
    chain.currentStepIndex = 0;
    const QList<AnchorStepResponse> given = anchorChain.value_or(QList<AnchorStepResponse>{});
    // With no steps given, the default chain for this anchor is used, and loopPoint and
    // surfaceAfterMinutes are then ignored.
    if (given.isEmpty())
        return defaultAnchorChain(anchor);
    for (const AnchorStepResponse &step : given)
        chain.steps.append(AnchorStep{step.step, step.minutes, step.depth, step.encouragement});
    // The chain's depth is its deepest step: depths 1, 3 and 2 give 3. given is not empty here, so
    // max_element points at a real step.
    chain.overallDepth = std::max_element(given.cbegin(), given.cend(), [](const auto &a, const auto &b) {
                             return a.depth < b.depth;
                         })->depth;
    chain.loopPoint = loopPoint;
    // 25 minutes when the backend named none.
    chain.surfaceAfterMinutes = surfaceAfterMinutes.value_or(25);
    return chain;
}

// The service

AITaskAnalyzer::AITaskAnalyzer(AuthManager &auth, QObject *parent)
    : QObject(parent), m_auth(auth), m_client(auth.supabase()),
      m_endpoint(m_client.config().backendURL.toString() + QStringLiteral("/functions/v1/ai-proxy")) {}

// Delegates to the shared AuthManager instance.
AITaskAnalyzer::AITaskAnalyzer(QObject *parent) : AITaskAnalyzer(AuthManager::shared(), parent) {}

void AITaskAnalyzer::setAnalyzing(bool value) {
    // Emits only when the value actually changed.
    if (assignIfChanged(m_isAnalyzing, value))
        emit isAnalyzingChanged(value);
}

void AITaskAnalyzer::setLastError(std::optional<QString> error) {
    if (assignIfChanged(m_lastError, std::move(error)))
        emit lastErrorChanged();
}

// The state is final before done runs, so done sees lastError set and isAnalyzing false.
void AITaskAnalyzer::fail(const QString &error, const std::function<void(std::optional<AnalysisResult>)> &done) {
    setLastError(error);
    setAnalyzing(false);
    done(std::nullopt);
}

// Each app's appId is sent under the key "bundleID".
QJsonObject AITaskAnalyzer::requestBody(const QString &task, const QList<InstalledApp> &apps) {
    QJsonArray list;
    for (const InstalledApp &app : apps)
        list.append(QJsonObject{{QStringLiteral("name"), app.name},
                                {QStringLiteral("bundleID"), app.appId},
                                {QStringLiteral("category"), app.category}});
    return QJsonObject{{QStringLiteral("task"), task}, {QStringLiteral("apps"), list}};
}

void AITaskAnalyzer::analyzeTask(const QString &task, const QList<InstalledApp> &apps,
                                 std::function<void(std::optional<AnalysisResult>)> done) {
    // A new request clears the previous error before the token is asked for.
    setAnalyzing(true);
    setLastError(std::nullopt);
    // task, apps and done are captured by value, because the token arrives later through the
    // callback.
    m_auth.getAccessToken([self = QPointer(this), task, apps, done = std::move(done)](std::optional<QString> token) {
        if (!self)
            return;
        if (!token) {
            Log::line(QStringLiteral("❌ No access token available"));
            self->fail(QStringLiteral("Not authenticated. Please sign in."), done);
            return;
        }
        const QByteArray body = QJsonDocument(requestBody(task, apps)).toJson(QJsonDocument::Compact);
        // StrictMode rejects a malformed endpoint. Scheme and host are checked too, since a
        // relative URL can still be valid.
        const QUrl url(self->m_endpoint, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
            self->fail(QStringLiteral("Invalid URL"), done);
            return;
        }
        QNetworkRequest request(url);
        // m_timeoutMs is 60000 ms unless setTimeout changed it.
        request.setTransferTimeout(self->m_timeoutMs);
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        self->m_client.send(request, body, [self, done](const HttpReply &reply) {
            if (!self)
                return;
            // The user sees the short transport error; the log gets the full one.
            if (!reply.transportOk) {
                Log::line(QStringLiteral("❌ Network error: ") + reply.transportErrorFull);
                self->fail(QStringLiteral("Network error: ") + reply.transportError, done);
                return;
            }
            if (!reply.status) {
                self->fail(QStringLiteral("Invalid response"), done);
                return;
            }
            // Only 200 counts as success, so even 201 fails. The body becomes the error text if it
            // decodes as UTF-8, else "Unknown error".
            if (*reply.status != 200) {
                const QString text = utf8(reply.body).value_or(QStringLiteral("Unknown error"));
                Log::line(QStringLiteral("❌ AI Proxy error: ") + text);
                self->fail(QStringLiteral("API error (%1): %2").arg(QString::number(*reply.status), text), done);
                return;
            }
            QJsonParseError parseError{};
            const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
            // A parse error gives no result, and fromJson is then never called.
            const std::optional<AnalysisResult> result = parseError.error == QJsonParseError::NoError
                                                             ? AnalysisResult::fromJson(document.object())
                                                             : std::nullopt;
            // A top-level array also fails here, through the isObject check.
            if (!result || !document.isObject()) {
                Log::line(QStringLiteral("❌ Failed to parse: ") + utf8(reply.body).value_or(QStringLiteral("Unknown")));
                self->fail(QStringLiteral("Failed to parse analysis result"), done);
                return;
            }
            Log::line(QStringLiteral("✅ AI Analysis complete:"));
            Log::line(QStringLiteral("   Allowed: %1 apps").arg(result->allowedApps.size()));
            Log::line(QStringLiteral("   Blocked domains: %1").arg(result->blockedDomains.size()));
            Log::line(QStringLiteral("   Reasoning: ") + result->reasoning);
            // On success lastError stays cleared from the start of the request.
            self->setAnalyzing(false);
            done(result);
        });
    });
}

} // namespace halvane

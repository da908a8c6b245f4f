#pragma once

#include "backend/installed_app.h"
#include "session/anchor_chain.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvane {

class AuthManager;
class BackendClient;

// Asks the backend's "ai-proxy" function how to set up a dive for one task. Each screen that needs it creates its
// own instance; it is never shared.
class AITaskAnalyzer final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString endpoint READ endpoint CONSTANT)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY isAnalyzingChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)

public:
    using InstalledApp = halvane::InstalledApp;

    struct AnchorStepResponse {
        QString step;
        qint64 minutes = 0;
        qint64 depth = 0;
        QString encouragement;

        bool operator==(const AnchorStepResponse &) const = default;
        QJsonObject toJson() const;
        static std::optional<AnchorStepResponse> fromJson(const QJsonValue &value);
    };

    struct AnalysisResult {
        QStringList allowedApps;
        QStringList blockedDomains;
        std::optional<QStringList> blockedWebsiteGroups;
        qint64 suggestedDuration = 0;
        QString reasoning;
        std::optional<QList<AnchorStepResponse>> anchorChain;
        std::optional<qint64> loopPoint;
        std::optional<qint64> surfaceAfterMinutes;

        bool operator==(const AnalysisResult &) const = default;
        QJsonObject toJson() const;
        static std::optional<AnalysisResult> fromJson(const QJsonValue &value);

        // The blocked domains with the named built-in groups expanded; each domain once, in no set order.
        QStringList allBlockedDomains() const;
        // The backend's steps as an anchor chain, or the fixed four-step chain when it gave none.
        AnchorChain makeAnchorChain(const QString &anchor) const;
    };

    // The domains of the built-in website grouping the backend may name, by lower-case name (the groupings' table).
    static QStringList builtInGroupDomains(const QString &lowerCaseName);
    // The steps of the default anchor chain.
    static QList<AnchorStep> fallbackSteps();

    // Uses the account manager for the token and its backend client for the project address and the transfer.
    explicit AITaskAnalyzer(AuthManager &auth, QObject *parent = nullptr);
    // For screens: over the application's account manager.
    explicit AITaskAnalyzer(QObject *parent = nullptr);

    QString endpoint() const { return m_endpoint; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    std::optional<QString> lastError() const { return m_lastError; }

    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Completes with the recommendation, or nothing on any failure (the reason left in lastError and logged).
    void analyzeTask(const QString &task, const QList<InstalledApp> &apps,
                     std::function<void(std::optional<AnalysisResult>)> done);

    static QJsonObject requestBody(const QString &task, const QList<InstalledApp> &apps);

signals:
    void isAnalyzingChanged(bool isAnalyzing);
    void lastErrorChanged();

private:
    void setAnalyzing(bool value);
    void setLastError(std::optional<QString> error);
    void fail(const QString &error, const std::function<void(std::optional<AnalysisResult>)> &done);

    AuthManager &m_auth;
    BackendClient &m_client;
    QString m_endpoint;
    bool m_isAnalyzing = false;
    std::optional<QString> m_lastError;
    int m_timeoutMs = 60000;
};

} // namespace halvane

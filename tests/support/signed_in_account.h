#pragma once

#include "backend/auth_manager.h"
#include "backend/backend_client.h"
#include "support/in_memory_secret_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

namespace halvane::test {

// An account manager that is signed in from a stored session (or not), talking to nothing: for screens that sit
// behind the sign-in gate in the gallery and in benchmarks. The backend address is a closed loopback port.
struct SignedInAccount {
    SignedInAccount(const Clock &clock, Scheduler &scheduler, bool signedIn = true)
        : client(BackendConfig{QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("anon")}, secrets, clock,
                 scheduler),
          auth(client) {
        if (!signedIn)
            return;
        const qint64 expires = clock.now().toSecsSinceEpoch() + 3600;
        const QJsonObject user{{QStringLiteral("id"), QStringLiteral("8f14e45f-ceea-467f-a0e6-1e2d3c4b5a69")},
                               {QStringLiteral("email"), QStringLiteral("diver@example.org")}};
        const QJsonObject session{{QStringLiteral("access_token"), QStringLiteral("a")},
                                  {QStringLiteral("token_type"), QStringLiteral("bearer")},
                                  {QStringLiteral("expires_in"), 3600},
                                  {QStringLiteral("expires_at"), static_cast<double>(expires)},
                                  {QStringLiteral("refresh_token"), QStringLiteral("r")},
                                  {QStringLiteral("user"), user}};
        secrets.set(QStringLiteral("session"), QJsonDocument(session).toJson());
        bool done = false;
        auth.checkSession([&done] { done = true; });
        QElapsedTimer wait;
        wait.start();
        while (!done && wait.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    InMemorySecretStore secrets;
    BackendClient client;
    AuthManager auth;
};

} // namespace halvane::test

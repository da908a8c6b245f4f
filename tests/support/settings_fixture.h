#pragma once

#include "backend/auth_manager.h"
#include "backend/backend_client.h"
#include "blocking/permissions_manager.h"
#include "hotkey/global_hot_key_manager.h"
#include "session/always_allowed_apps_storage.h"
#include "session/task_history_manager.h"
#include "support/dive_engine_fixture.h"
#include "support/fake_global_hotkey.h"
#include "support/in_memory_secret_store.h"
#include "support/scripted_http_server.h"
#include "ui/settings/settings_view.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace halvane::test {

// Everything the settings window works on, over the in-memory platform: a dive engine, the permissions tracker, the
// hotkey service on a fake grab, the task history, an account manager talking to a scripted server on loopback (signed
// in from a stored session when asked) and a folder of desktop entries for the picker.
class SettingsFixture {
public:
    struct Options {
        bool accessibilityTrusted = true;
        bool signedIn = false;
        std::optional<QString> email = QStringLiteral("diver@example.org");
    };

    explicit SettingsFixture(DiveEngineFixture &dive) : SettingsFixture(dive, Options{}) {}
    SettingsFixture(DiveEngineFixture &dive, Options options) : dive(dive) {
        dive.accessibility.trusted = options.accessibilityTrusted;
        permissions = std::make_unique<PermissionsManager>(dive.accessibility, dive.defaults, dive.scheduler,
                                                           [this] { return hotKeys.get(); });
        hotKeys = std::make_unique<GlobalHotKeyManager>(dive.defaults, dive.accessibility, keys, dive.scheduler);
        if (options.signedIn) {
            QJsonObject user{{QStringLiteral("id"), QStringLiteral("8f14e45f-ceea-467f-a0e6-1e2d3c4b5a69")}};
            if (options.email)
                user.insert(QStringLiteral("email"), *options.email);
            const QJsonObject session{
                {QStringLiteral("access_token"), QStringLiteral("stored-access")},
                {QStringLiteral("token_type"), QStringLiteral("bearer")},
                {QStringLiteral("expires_in"), 3600},
                {QStringLiteral("expires_at"), static_cast<double>(dive.clock.now().toSecsSinceEpoch() + 3600)},
                {QStringLiteral("refresh_token"), QStringLiteral("stored-refresh")},
                {QStringLiteral("user"), user}};
            secrets.set(QStringLiteral("session"), QJsonDocument(session).toJson());
        }
        BackendConfig config;
        config.backendURL = server.url();
        config.backendAnonKey = QStringLiteral("anon-key");
        client = std::make_unique<BackendClient>(config, secrets, dive.clock, dive.scheduler);
        client->setRequestTimeout(3000);
        auth = std::make_unique<AuthManager>(*client);
        bool checked = false;
        QMetaObject::invokeMethod(
            auth.get(), [this, &checked] { auth->checkSession([&checked] { checked = true; }); }, Qt::QueuedConnection);
        ready = QTest::qWaitFor([&] { return checked; }, 5000);
        QDir(apps.path()).mkpath(QStringLiteral("applications"));
    }

    QString applicationsDir() const { return apps.path() + QStringLiteral("/applications"); }
    void addDesktopApp(const QString &id, const QString &name) const {
        QFile entry(applicationsDir() + QLatin1Char('/') + id + QStringLiteral(".desktop"));
        entry.open(QIODevice::WriteOnly);
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n").arg(name, id).toUtf8());
    }

    SettingsContext context() {
        SettingsContext context{dive.defaults, *dive.engine,   *permissions,        *hotKeys, history,
                                *auth,         dive.workspace, {applicationsDir()}, nullptr};
        context.alwaysAllowed = &alwaysAllowed;
        return context;
    }

    DiveEngineFixture &dive;
    FakeGlobalHotkey keys;
    std::unique_ptr<GlobalHotKeyManager> hotKeys;
    std::unique_ptr<PermissionsManager> permissions;
    TaskHistoryManager history{dive.defaults};
    AlwaysAllowedAppsStorage alwaysAllowed{dive.defaults};
    InMemorySecretStore secrets;
    ScriptedHttpServer server;
    std::unique_ptr<BackendClient> client;
    std::unique_ptr<AuthManager> auth;
    QTemporaryDir apps;
    // The account manager's start-up check has run.
    bool ready = false;
};

} // namespace halvane::test

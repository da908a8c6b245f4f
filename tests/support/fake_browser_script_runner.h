#pragma once

#include "platform/script_runner.h"
#include "platform/workspace.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace halvane::test {

// A small model of Google Chrome and Safari (windows of tabs, front window first) that answers the tab controllers'
// six scripts as the browsers would. A script it does not know word for word fails with a syntax error and is kept
// in `unknownScripts`, so a changed script text shows in tests. `workspace()` lists the browsers that run.
class FakeBrowserScriptRunner final : public ScriptRunner {
public:
    struct Browser {
        bool running = false;
        // Windows front to back, each its tabs' URLs in tab order.
        QList<QStringList> windows;
        // When set, every script to this browser fails so (e.g. -1743 not authorised, -609 connection gone).
        std::optional<ScriptOutcome> failure;
    };

    FakeBrowserScriptRunner();
    ~FakeBrowserScriptRunner() override;

    ScriptOutcome run(const QString &source) override;

    Workspace &workspace();

    Browser chrome;
    Browser safari;
    // Answers a script before the model does when it returns a value (odd results, scripts that cannot be made).
    std::function<std::optional<ScriptOutcome>(const QString &source)> intercept;

    // Every script received, in order, and a short name per script ("C1".."C4", "S1", "S2", "?").
    QStringList scripts;
    QStringList scriptNames;
    QStringList unknownScripts;

    static ScriptOutcome notRunning() {
        return ScriptOutcome::failure(-600, QStringLiteral("Application isn’t running."));
    }

private:
    ScriptOutcome answer(const QString &source, QString &name);

    class RunningBrowsers;
    std::unique_ptr<RunningBrowsers> m_workspace;
};

} // namespace halvane::test

#pragma once

#include "platform/script_runner.h"
#include "platform/workspace.h"

#include <functional>

namespace halvane {

// Scripts on a system without Apple Events. The quit scripts (through System Events, by bundle identifier, by
// name) are carried out as a polite quit through the workspace; other handlers can be added for what Linux can
// answer; everything else is addressed to an application that cannot be scripted here and answers -600.
class LinuxScriptRunner final : public ScriptRunner {
public:
    static constexpr qint64 errorAppNotRunning = -600;
    static constexpr qint64 errorNoSuchObject = -1728;
    static constexpr qint64 errorPrivilege = -10004;

    // Returns an outcome for the scripts it understands, none for the rest.
    using Handler = std::function<std::optional<ScriptOutcome>(const QString &source)>;

    explicit LinuxScriptRunner(Workspace &workspace) : m_workspace(workspace) {}

    ScriptOutcome run(const QString &source) override;
    // No browser here takes Apple Events.
    bool canScriptBrowsers() const override { return false; }
    void addHandler(Handler handler) { m_handlers.append(std::move(handler)); }

private:
    Workspace &m_workspace;
    QList<Handler> m_handlers;
};

} // namespace halvane

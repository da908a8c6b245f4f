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
    using Presence = std::function<std::optional<bool>(const QString &bundleIdentifier)>;

    // No browser here takes Apple Events; browsers are reached only through a handler for their tab scripts.
    bool canScriptBrowsers() const override { return static_cast<bool>(m_presence); }
    std::optional<bool> isTargetRunning(const QString &bundleIdentifier) override {
        return m_presence ? m_presence(bundleIdentifier) : std::nullopt;
    }
    void addHandler(Handler handler) { m_handlers.append(std::move(handler)); }
    // Says which script targets are there (the browsers the tab-script handler reaches).
    void setPresence(Presence presence) { m_presence = std::move(presence); }

private:
    Workspace &m_workspace;
    QList<Handler> m_handlers;
    Presence m_presence;
};

} // namespace halvane

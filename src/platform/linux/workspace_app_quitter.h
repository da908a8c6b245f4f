#pragma once

#include "platform/app_quitter.h"

namespace halvane {

class Workspace;

// Quitting on Linux: every way is the polite quit signal (SIGTERM) to the first running application the id or the
// display name names. A protected process (the desktop session's own, Halvane's) is refused, as is one the signal
// cannot reach.
class WorkspaceAppQuitter final : public AppQuitter {
public:
    explicit WorkspaceAppQuitter(Workspace &workspace) : m_workspace(workspace) {}

    Outcome quitPolitely(const QString &appId) override;
    Outcome quitById(const QString &appId) override;
    Outcome quitByName(const QString &name) override;

private:
    Outcome quitFirst(bool byName, const QString &target);

    Workspace &m_workspace;
};

} // namespace halvane

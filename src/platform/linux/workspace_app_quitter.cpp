#include "platform/linux/workspace_app_quitter.h"

#include "platform/workspace.h"

namespace halvane {

AppQuitter::Outcome WorkspaceAppQuitter::quitPolitely(const QString &appId) {
    return quitFirst(false, appId);
}

AppQuitter::Outcome WorkspaceAppQuitter::quitById(const QString &appId) {
    return quitFirst(false, appId);
}

AppQuitter::Outcome WorkspaceAppQuitter::quitByName(const QString &name) {
    return quitFirst(true, name);
}

AppQuitter::Outcome WorkspaceAppQuitter::quitFirst(bool byName, const QString &target) {
    for (const RunningApp &app : m_workspace.runningApplications()) {
        if ((byName ? app.localizedName : app.appId) != target)
            continue;
        if (app.isProtected || !m_workspace.terminate(app))
            return Outcome::refused;
        return Outcome::sent;
    }
    return Outcome::notRunning;
}

} // namespace halvane

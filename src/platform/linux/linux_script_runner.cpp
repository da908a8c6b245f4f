#include "platform/linux/linux_script_runner.h"

#include "platform/quit_scripts.h"

namespace halvane {

ScriptOutcome LinuxScriptRunner::run(const QString &source) {
    if (source.trimmed().isEmpty())
        return ScriptOutcome::notCreated();
    if (const auto parsed = QuitScripts::parse(source)) {
        std::optional<RunningApp> target;
        for (const RunningApp &app : m_workspace.runningApplications()) {
            const bool match = parsed->kind == QuitScripts::Kind::byName ? app.localizedName == parsed->target
                                                                         : app.bundleIdentifier == parsed->target;
            if (match) {
                target = app;
                break;
            }
        }
        if (!target) {
            if (parsed->kind == QuitScripts::Kind::systemEventsByBundleId)
                return ScriptOutcome::failure(
                    errorNoSuchObject,
                    QStringLiteral("System Events got an error: Can’t get process 1 whose bundle identifier = \"%1\".")
                        .arg(parsed->target));
            return ScriptOutcome::failure(errorAppNotRunning, QStringLiteral("Application isn’t running."));
        }
        if (target->isProtected || !m_workspace.terminate(*target))
            return ScriptOutcome::failure(errorPrivilege, QStringLiteral("A privilege violation occurred."));
        return parsed->kind == QuitScripts::Kind::systemEventsByBundleId
                   ? ScriptOutcome::success(ScriptValue::fromText(QStringLiteral("OK")))
                   : ScriptOutcome::success();
    }
    for (const Handler &handler : std::as_const(m_handlers))
        if (auto outcome = handler(source))
            return *outcome;
    return ScriptOutcome::failure(errorAppNotRunning, QStringLiteral("Application isn’t running."));
}

} // namespace halvane

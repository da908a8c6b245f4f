#pragma once

#include "platform/script_runner.h"

#include <QString>

namespace halvane {

// One script run the way the setup's probes read it: as the script runner program would report it, with an exit
// status (0 success, 1 a script error) and what it printed, or a failure to start. Our runner is in process: a
// result prints as its text with a line end; an error prints "execution error: <message> (<number>)"; a script
// that cannot even be made counts as the runner failing to start.
struct ScriptProbe {
    bool launched = true;
    int status = 0;
    QString output;
    QString launchError;

    static ScriptProbe run(ScriptRunner &runner, const QString &source);
    // A result as the runner program prints it (lists joined by ", ").
    static QString resultText(const ScriptValue &value);
};

} // namespace halvane

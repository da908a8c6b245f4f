#pragma once

#include "platform/script_runner.h"

#include <QStringList>

namespace halvane::test {

// Answers every script with one set outcome and keeps the sources it was given.
class FakeLoginItemsScriptRunner final : public ScriptRunner {
public:
    ScriptOutcome outcome = ScriptOutcome::success(ScriptValue::fromList({}));
    QStringList sources;

    ScriptOutcome run(const QString &source) override {
        sources.append(source);
        return outcome;
    }

    static ScriptOutcome names(const QStringList &list) {
        QList<ScriptValue> items;
        for (const QString &name : list)
            items.append(ScriptValue::fromText(name));
        return ScriptOutcome::success(ScriptValue::fromList(items));
    }
};

} // namespace halvane::test

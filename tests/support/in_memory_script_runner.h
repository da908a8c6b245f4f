#pragma once

#include "platform/script_runner.h"

#include <QStringList>

#include <functional>

namespace halvane::test {

// Records every script and answers as the test tells it: the first matching rule wins, else the fallback.
class InMemoryScriptRunner final : public ScriptRunner {
public:
    using Rule = std::function<std::optional<ScriptOutcome>(const QString &source)>;

    ScriptOutcome run(const QString &source) override {
        scripts.append(source);
        for (const Rule &rule : std::as_const(m_rules))
            if (auto outcome = rule(source))
                return *outcome;
        return fallback;
    }

    void when(Rule rule) { m_rules.append(std::move(rule)); }
    // Answers `outcome` to every script that starts with `head`.
    void whenStartsWith(const QString &head, ScriptOutcome outcome) {
        when([head, outcome](const QString &s) -> std::optional<ScriptOutcome> {
            return s.startsWith(head) ? std::optional(outcome) : std::nullopt;
        });
    }
    void clearRules() { m_rules.clear(); }

    ScriptOutcome fallback = ScriptOutcome::success();
    QStringList scripts;

private:
    QList<Rule> m_rules;
};

} // namespace halvane::test

#pragma once

#include "platform/automation_checks.h"

#include <QSet>
#include <QStringList>

namespace halvane::test {

// Answers the setup's checks as the test sets them, and keeps what was asked ("quitting", "Chromium", "Firefox").
class InMemoryAutomationChecks final : public AutomationChecks {
public:
    explicit InMemoryAutomationChecks(QSet<BrowserFamily> connectedFamilies = {})
        : connected(std::move(connectedFamilies)) {}

    bool isQuittingPermitted() override {
        asked << QStringLiteral("quitting");
        return quittingPermitted;
    }
    bool isBrowserConnected(BrowserFamily family) override {
        asked << BrowserBridge::familyName(family);
        return connected.contains(family);
    }

    bool quittingPermitted = true;
    QSet<BrowserFamily> connected;
    QStringList asked;
};

} // namespace halvane::test

#pragma once

#include "platform/accessibility.h"

#include <QList>

namespace halvane::test {

class FakeAccessibility final : public Accessibility {
public:
    bool isProcessTrusted() override {
        ++trustChecks;
        return trusted;
    }
    bool isProcessTrustedWithPrompt() override {
        ++prompts;
        return trusted;
    }
    CloseOutcome terminateApplication(qint32 pid) override {
        terminated.append(pid);
        return terminateResult;
    }
    bool openTrustSettings() override {
        ++settingsOpened;
        return hasSettings;
    }
    bool hasTrustSettings() const override { return hasSettings; }

    bool trusted = false;
    bool hasSettings = true;
    CloseOutcome terminateResult = CloseOutcome::noWindowList;
    int trustChecks = 0;
    int prompts = 0;
    int settingsOpened = 0;
    QList<qint32> terminated;
};

} // namespace halvane::test

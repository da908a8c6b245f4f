#pragma once

#include "platform/activity_inhibitor.h"

#include <QStringList>

namespace halvane::test {

// Records begin and end calls; begin while active is ignored, as the real one does.
class InMemoryActivityInhibitor final : public ActivityInhibitor {
public:
    void begin(const QString &reason) override {
        ++beginCalls;
        if (m_active)
            return;
        m_active = true;
        reasons.append(reason);
    }
    void end() override {
        ++endCalls;
        m_active = false;
    }
    bool isActive() const override { return m_active; }

    int beginCalls = 0;
    int endCalls = 0;
    QStringList reasons; // one per inhibition actually taken

private:
    bool m_active = false;
};

} // namespace halvane::test

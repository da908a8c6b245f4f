#pragma once

#include "platform/tray_presence.h"

namespace halvane::test {

// A desktop whose tray the test puts up and takes down.
class FakeTrayPresence final : public TrayPresence {
    Q_OBJECT
public:
    explicit FakeTrayPresence(bool shown = false) : m_shown(shown) {}

    bool isShown() const override { return m_shown; }
    void setShown(bool shown) {
        if (shown == m_shown)
            return;
        m_shown = shown;
        Q_EMIT shownChanged(shown);
    }

private:
    bool m_shown;
};

} // namespace halvane::test

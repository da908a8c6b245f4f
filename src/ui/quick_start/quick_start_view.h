#pragma once

#include "session/dive_mode.h"

#include <QWidget>

#include <functional>

namespace halvane {

class DiveManager;

// Root view of the quick-start panel. It starts dives itself and calls `onDismiss` after starting one and when the
// user dismisses it; `onStartSavedSession`, when given, starts a chosen saved session instead.
class QuickStartView final : public QWidget {
    Q_OBJECT
public:
    QuickStartView(DiveManager &engine, std::function<void()> onDismiss,
                   std::function<void(const DiveMode &)> onStartSavedSession = {}, QWidget *parent = nullptr);

    void dismiss();

private:
    std::function<void()> m_onDismiss;
    std::function<void(const DiveMode &)> m_onStartSavedSession;
};

} // namespace halvane

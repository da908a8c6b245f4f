#pragma once

#include <QCoreApplication>
#include <QEvent>

namespace halvane::test {

// Queued work (layouts, moved rows, widgets torn down later) runs, `turns` times over.
inline void settle(int turns) {
    for (int i = 0; i < turns; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace halvane::test

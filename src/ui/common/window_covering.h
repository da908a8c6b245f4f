#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSet>

namespace halvane {

// Which of the application's windows other windows cover entirely, as the X server tells it (visibility events on
// the windows followed). A window that other windows hide completely shows nothing, so its animations need not run
// and it does not paint. Off X11, and under a compositing manager, no window ever counts as covered.
class WindowCovering final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static WindowCovering &instance();

    // Starts following a native window (its id as QWindow::winId gives it); again: nothing.
    void follow(quintptr windowId);
    // Before the native window goes away: the server may hand its id to a later window. It counts as uncovered.
    void forget(quintptr windowId);
    bool isCovered(quintptr windowId) const { return m_covered.contains(windowId); }
    // What a visibility event says; also how tests cover a window without a display.
    void setCovered(quintptr windowId, bool covered);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void changed();

private:
    WindowCovering() = default;

    QSet<quintptr> m_followed;
    QSet<quintptr> m_covered;
    bool m_filtering = false;
};

} // namespace halvane

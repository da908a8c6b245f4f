#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace halvane {

// The engine's once-a-second tick for a view that only shows it: while no one sees the view (hidden, or its window
// minimised) a tick costs nothing, and the seconds missed become one refresh as the view is seen again. Seen means
// shown and its window not minimised. Connect the tick to tick(); owned by the widget.
class SeenTick final : public QObject {
    Q_OBJECT
public:
    SeenTick(QWidget *widget, std::function<void()> refresh);
    ~SeenTick() override;

    // Refreshes now when the view is seen, else remembers one tick was missed.
    void tick();
    bool tickMissed() const { return m_missed; }

    static bool seen(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();

    QWidget *m_widget;
    std::function<void()> m_refresh;
    QPointer<QWidget> m_window;
    bool m_missed = false;
};

} // namespace halvane

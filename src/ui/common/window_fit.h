#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class QScreen;
class QWidget;

namespace halvane {

// Keeps one window within the free area of the screen it is on (QScreen::availableGeometry), following a move to
// another screen and a change of that area (a panel added, the resolution changed): the window's frame, title bar
// included, is moved back inside after it is shown, moved or resized. Windows that size themselves to their content
// ask it for their room (the largest client size there) and measure again on `areaChanged`; a window that places
// itself by the same rules (ScreenFit) turns the moving off.
class WindowFit final : public QObject {
    Q_OBJECT
public:
    // The window's own, made on first ask (`window` is a top-level widget).
    static WindowFit *of(QWidget *window);

    // The free area of the window's screen (the primary one before it has one), or the one set for tests.
    QRect availableArea() const;
    void setAvailableArea(std::optional<QRect> area);
    // The window manager's frame around the client: measured once the window is framed; before that a typical title
    // bar and border for a decorated window, nothing for a frameless one.
    QMargins frame() const;
    // The largest client size within the free area.
    QSize room() const;

    bool keepsInside() const { return m_keepsInside; }
    void setKeepsInside(bool keeps);
    // Moves the window now if its frame crosses the area's edge.
    void keepInside();

    // What a decorated window's frame is taken to be before the window manager has framed it.
    static constexpr QMargins assumedFrame{1, 31, 1, 1};

Q_SIGNALS:
    // The room may be other: the screen, its free area or the measured frame changed.
    void areaChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowFit(QWidget *window);
    void followScreen();
    void queueKeepInside();

    QWidget *m_window;
    QPointer<QScreen> m_screen;
    std::optional<QRect> m_area;
    QMargins m_lastFrame;
    bool m_keepsInside = true;
    bool m_queued = false;
    bool m_screenHooked = false;
};

} // namespace halvane

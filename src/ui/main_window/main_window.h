#pragma once

#include <QMainWindow>
#include <QPoint>

#include <optional>

namespace halvane {

class MainWindowAppView;
class MainWindowScrollArea;

// The main window around MainWindowAppView: no menu bar, the content's frame as its size but never taller than the
// screen's free area (the content scrolls inside then), and it stays where the user put it while the frames change.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowAppView *view, QWidget *parent = nullptr);

    MainWindowAppView *view() const { return m_view; }
    MainWindowScrollArea *scrollArea() const { return m_scroll; }

    // Where the user last put the window (the frame's top-left); none until moved, when it opens centred.
    std::optional<QPoint> userOrigin() const { return m_userOrigin; }
    void setUserOrigin(std::optional<QPoint> origin);

    // Sizes the window for the content's frame and places it; runs by itself whenever the content's size changes.
    void fit();
    // The free area to fit into; by default the window's screen's (tests give a small screen).
    void setAvailableArea(std::optional<QRect> area);
    QRect availableArea() const;

Q_SIGNALS:
    void userOriginChanged(QPoint origin);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void queueFit();
    // The size fit() gives, without placing the window: the place follows from the queued fit. Returns that size.
    QSize fitSize();
    QSize fittedSize() const;
    int decoration() const;

    MainWindowAppView *m_view;
    MainWindowScrollArea *m_scroll;
    std::optional<QPoint> m_userOrigin;
    std::optional<QPoint> m_placedAt;
    std::optional<QRect> m_area;
    bool m_fitQueued = false;
    bool m_fitting = false;
    // Placed while shown but before the window manager had framed it: placed again, once, when first painted.
    bool m_placedUnframed = false;
    bool m_placedAgain = false;
};

} // namespace halvane

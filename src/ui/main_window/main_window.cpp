#include "ui/main_window/main_window.h"

#include "ui/common/focus_in_view.h"
#include "ui/common/motion.h"
#include "ui/common/slim_scroll_bar.h"
#include "ui/common/tab_chain.h"
#include "ui/common/window_fit.h"
#include "ui/main_window/main_window_app_view.h"
#include "ui/main_window/main_window_flow.h"
#include "ui/main_window/main_window_placement.h"
#include "ui/main_window/main_window_scroll_area.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QScrollBar>

namespace halvane {

MainWindow::MainWindow(MainWindowAppView *view, QWidget *parent)
    : QMainWindow(parent), m_view(view), m_scroll(new MainWindowScrollArea(Qt::Vertical, this)) {
    m_scroll->setContent(view);
    setCentralWidget(m_scroll);
    // The frame of every screen comes from the content; the user does not resize the window.
    view->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    // Settings and Quit stay in reach however far the content scrolls.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, view, &MainWindowAppView::pinHeader);
    // A control reached by the keyboard comes to rest below the header, not under it.
    FocusInView::of(m_scroll)->setCoveredTop([view] { return view->pinnedHeight(); });
    // A new screen starts at its top, whatever the last one was scrolled to, and the window takes its frame at once
    // rather than after the turns its layout takes (the signed-in screen at start comes at its size sooner).
    connect(view, &MainWindowAppView::screenShown, this, [this] {
        m_scroll->verticalScrollBar()->setValue(0);
        fitSize();
        // The keyboard was in the screen that went (signing in): it goes on into the new one, seen. One turn later,
        // after a screen that gives it to its own field as it shows.
        Motion::after(this, 0, [this] {
            if (focusWidget() == m_view)
                handKeyboardTo(m_view->screenWidget());
        });
    });
    // It places itself by the same rules; a change of the screen's free area (or of the frame) is measured again.
    WindowFit *screenFit = WindowFit::of(this);
    screenFit->setKeepsInside(false);
    connect(screenFit, &WindowFit::areaChanged, this, &MainWindow::queueFit);
    fit();
}

void MainWindow::setUserOrigin(std::optional<QPoint> origin) {
    m_userOrigin = origin;
    queueFit();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    if ((watched == m_view || watched == m_scroll->viewport()) && event->type() == QEvent::LayoutRequest)
        queueFit();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::queueFit() {
    if (m_fitQueued)
        return;
    m_fitQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fitQueued = false;
            fit();
        },
        Qt::QueuedConnection);
}

void MainWindow::setAvailableArea(std::optional<QRect> area) {
    m_area = area;
    queueFit();
}

QRect MainWindow::availableArea() const {
    if (m_area)
        return *m_area;
    return WindowFit::of(const_cast<MainWindow *>(this))->availableArea();
}

int MainWindow::decoration() const {
    const QMargins frame = WindowFit::of(const_cast<MainWindow *>(this))->frame();
    return frame.top() + frame.bottom();
}

QSize MainWindow::fittedSize() const {
    const QSize content = m_view->sizeHint();
    const int height = MainWindowPlacement::windowHeight(content.height(), availableArea(), decoration());
    const bool scrolls = height < content.height();
    // While the content scrolls its bar stands beside it rather than over it.
    const int width = content.width() + (scrolls ? static_cast<int>(SlimScrollBar::windowLook.width) : 0);
    return {width, height};
}

QSize MainWindow::fitSize() {
    const QSize fitted = fittedSize();
    if (size() != fitted)
        setFixedSize(fitted);
    return fitted;
}

void MainWindow::fit() {
    m_fitting = true;
    const QRect available = availableArea();
    const QSize fitted = fitSize();
    const int width = fitted.width();
    const int height = fitted.height();
    const QSize frame(width + frameGeometry().width() - geometry().width(), height + decoration());
    std::optional<QPoint> anchor = m_userOrigin;
    if (!anchor) {
        // The first place is the middle of the screen for the tallest frame (the signed-in screens), so that every
        // frame after it fits from the same top edge and the window never has to move.
        const int tallest = std::max(height, MainWindowPlacement::windowHeight(MainWindowFlow::contentHeight, available,
                                                                               decoration())) +
                            decoration();
        anchor = MainWindowPlacement::origin(std::nullopt, QSize(frame.width(), tallest), available);
        // Once on screen, that place is kept as if the user had put the window there.
        const bool framed = frameGeometry().height() > geometry().height();
        if (isVisible() && framed)
            m_userOrigin = anchor;
        m_placedUnframed = isVisible() && !framed && !m_placedAgain;
    }
    const QPoint origin = MainWindowPlacement::origin(anchor, frame, available);
    if (!isVisible() || pos() != origin) {
        m_placedAt = origin;
        move(origin);
    }
    m_fitting = false;
}

void MainWindow::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    if (m_fitting || !isVisible())
        return;
    // The window manager confirming a place this window asked for is not the user's doing.
    if (m_placedAt && pos() == *m_placedAt)
        return;
    m_placedAt.reset();
    if (m_userOrigin != pos()) {
        m_userOrigin = pos();
        Q_EMIT userOriginChanged(pos());
    }
}

void MainWindow::paintEvent(QPaintEvent *event) {
    QMainWindow::paintEvent(event);
    // Painted, the window is mapped, and so framed by now: its place is measured with the real frame.
    if (std::exchange(m_placedUnframed, false)) {
        m_placedAgain = true;
        queueFit();
    }
}

void MainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Activation would otherwise focus the first button unseen, and the user's first Tab would skip it.
    if (!focusWidget() && m_view)
        m_view->setFocus(Qt::OtherFocusReason);
    // Now the window manager's frame is known: the height cap and the place are measured again.
    queueFit();
}

} // namespace halvane

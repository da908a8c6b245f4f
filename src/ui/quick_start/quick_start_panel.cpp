#include "ui/quick_start/quick_start_panel.h"

#include "platform/linux/x11_window_state.h"
#include "ui/common/motion.h"
#include "ui/quick_start/quick_start_view.h"

#include <QCursor>
#include <QHideEvent>
#include <QShowEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace halvane {

QuickStartPanel::QuickStartPanel(DiveManager &engine, QuickStartFlow::Services services,
                                 std::function<void()> onDismiss, QWidget *parent)
    : FloatingWindow(theme::Material::panel, panelCornerRadius, Kind::panel, parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("quickStartPanel"));
    setWindowTitle(QStringLiteral("Quick Focus"));
    setMovableByBackground(true);
    // Wider and taller with a larger text.
    setMinimumSize(theme::scaled(QuickStartFlow::panelWidth), QuickStartFlow::minimumWindowHeight);
    setMaximumSize(theme::scaled(QuickStartFlow::panelWidth), theme::scaled(QuickStartFlow::maximumWindowHeight));
    resize(theme::scaled(QuickStartFlow::panelWidth), QuickStartFlow::minimumWindowHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QuickStartView(engine, std::move(services), std::move(onDismiss), this);
    layout->addWidget(m_view);
    connect(m_view, &QuickStartView::windowHeightChanged, this, &QuickStartPanel::applyHeight);
    connect(m_view, &QuickStartView::closedByUser, this, [this] { m_closing = KeyboardHandBack::Close::escape; });
    // The view asks once while it is built, before this connection: take that height now.
    resize(theme::scaled(QuickStartFlow::panelWidth), m_view->measuredHeight());
}

QSize QuickStartPanel::sizeHint() const {
    return {theme::scaled(QuickStartFlow::panelWidth), m_view->measuredHeight()};
}

void QuickStartPanel::placeCentred() {
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void QuickStartPanel::paintEvent(QPaintEvent *) {}

void QuickStartPanel::showEvent(QShowEvent *event) {
    // Before the window manager maps the panel: the active window is still the one the user was typing in.
    if (!event->spontaneous())
        m_keyboard.opened(X11WindowState::activeWindow(), winId());
    FloatingWindow::showEvent(event);
}

void QuickStartPanel::hideEvent(QHideEvent *event) {
    FloatingWindow::hideEvent(event);
    if (event->spontaneous())
        return;
    // Back to the window the user was in, not whichever window the window manager picks now.
    if (const quintptr previous = m_keyboard.closed(std::exchange(m_closing, KeyboardHandBack::Close::other)))
        X11WindowState::activate(previous);
}

void QuickStartPanel::applyHeight(int height) {
    // A change while one runs replaces it.
    Motion::animate(this, "shownHeight", height, MotionCurve::easeInOut(0.25));
}

void QuickStartPanel::setShownHeight(int height) {
    if (height == this->height())
        return;
    int top = y();
    // Grow downwards; move up only as far as the screen's bottom edge requires.
    if (QScreen *panelScreen = screen(); panelScreen && isVisible()) {
        const QRect area = panelScreen->availableGeometry();
        if (top + height > area.bottom() + 1)
            top = std::max(area.top(), area.bottom() + 1 - height);
    }
    setGeometry(x(), top, width(), height);
}

} // namespace halvane

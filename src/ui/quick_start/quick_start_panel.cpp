#include "ui/quick_start/quick_start_panel.h"

#include "platform/linux/x11_window_state.h"
#include "ui/common/motion.h"
#include "ui/common/screen_fit.h"
#include "ui/common/window_fit.h"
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
    resize(theme::scaled(QuickStartFlow::panelWidth), QuickStartFlow::minimumWindowHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QuickStartView(engine, std::move(services), std::move(onDismiss), this);
    layout->addWidget(m_view);
    connect(m_view, &QuickStartView::windowHeightChanged, this, &QuickStartPanel::applyHeight);
    // Never beyond the screen's free area: the form's middle (or the review's lists) scrolls instead, and Dive In
    // stays in sight.
    connect(WindowFit::of(this), &WindowFit::areaChanged, this, &QuickStartPanel::fitToScreen);
    fitToScreen();
    connect(m_view, &QuickStartView::closedByUser, this, [this] { m_closing = KeyboardHandBack::Close::escape; });
    // The view asks once while it is built, before this connection: take that height now.
    resize(fitted(QSize(theme::scaled(QuickStartFlow::panelWidth), m_view->measuredHeight())));
}

QSize QuickStartPanel::fitted(const QSize &wanted) const {
    const WindowFit *fit = WindowFit::of(const_cast<QuickStartPanel *>(this));
    return ScreenFit::fitted(wanted, fit->availableArea(), fit->frame());
}

void QuickStartPanel::fitToScreen() {
    const QSize most = fitted(theme::scaled(QSize(QuickStartFlow::panelWidth, QuickStartFlow::maximumWindowHeight)));
    setMinimumSize(fitted(QSize(theme::scaled(QuickStartFlow::panelWidth), QuickStartFlow::minimumWindowHeight)));
    setMaximumSize(most);
    if (height() > most.height() || width() > most.width())
        setShownHeight(std::min(height(), most.height()));
}

QSize QuickStartPanel::sizeHint() const {
    return fitted(QSize(theme::scaled(QuickStartFlow::panelWidth), m_view->measuredHeight()));
}

void QuickStartPanel::placeCentred() {
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(ScreenFit::keptInside(area.center() - QPoint(width() / 2, height() / 2), size(), area));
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
    Motion::animate(this, "shownHeight", fitted(QSize(width(), height)).height(), MotionCurve::easeInOut(0.25));
}

void QuickStartPanel::setShownHeight(int height) {
    if (height == this->height())
        return;
    height = std::clamp(height, minimumHeight(), maximumHeight());
    int top = y();
    // Grow downwards; move up only as far as the screen's bottom edge requires.
    if (isVisible())
        top = ScreenFit::keptInside(QPoint(x(), top), QSize(width(), height), WindowFit::of(this)->availableArea()).y();
    setGeometry(x(), top, width(), height);
}

} // namespace halvane

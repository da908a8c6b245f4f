/*
 * Builds, animates and removes the floating timer window for the FloatingWindowLifecycle it owns,
 * which decides when each of these runs. build makes a fresh FloatingWindow holding a
 * FloatingTimerView and, when a screen is known, parks it transparent and tucked above the
 * screen's top. animateIn then fades and slides it to the shown frame, and animateOut slides it
 * back up and passes the lifecycle's completion to the animation's end. m_shownFrame is the state
 * these steps share: when it is empty the window was placed without a screen, and both animations
 * are skipped.
 */
#include "ui/in_dive/floating_timer_window_controller.h"

#include "platform/linux/x11_taskbar_hints.h"
#include "ui/common/floating_window.h"
#include "ui/common/motion.h"
#include "ui/in_dive/floating_placement.h"
#include "ui/in_dive/floating_timer_view.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace halvane {

namespace {

// With no primary screen this gives none, which build and animateOut treat as "place without
// animating".
std::optional<FloatingTimerWindowController::ScreenFrames> primaryScreen() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return FloatingTimerWindowController::ScreenFrames{screen->geometry(), screen->availableGeometry()};
}

} // namespace

// m_lifecycle is declared last, so it is built after every member its actions touch; its actions
// capture this but run only on a later show or hide.
FloatingTimerWindowController::FloatingTimerWindowController(DiveManager &engine, Scheduler &scheduler,
                                                             std::function<void()> toggleTasks, QObject *parent)
    : QObject(parent), m_engine(engine), m_toggleTasks(std::move(toggleTasks)), m_screens(&primaryScreen),
      m_lifecycle(scheduler, actions()) {}

FloatingTimerWindowController::~FloatingTimerWindowController() = default;

FloatingWindowLifecycle::WindowActions FloatingTimerWindowController::actions() {
    // The lambdas are positional and must follow WindowActions' order: build, raise, animateIn,
    // animateOut, remove.
    return {[this] { build(); },
            [this] {
                // To the front, without taking the focus.
                m_window->raise();
            },
            [this] { animateIn(); }, [this](std::function<void()> finished) { animateOut(std::move(finished)); },
            [this] { remove(); }};
}

void FloatingTimerWindowController::show() {
    // The lifecycle picks by phase: build from hidden, raise when shown, or reverse a hide in
    // progress.
    m_lifecycle.show();
}

void FloatingTimerWindowController::hide() {
    m_lifecycle.hide();
}

void FloatingTimerWindowController::build() {
    // Every build makes a new window; the lifecycle calls it only from hidden, after remove has
    // let the previous one go.
    m_window = std::make_unique<FloatingWindow>(theme::Material::inDive, 14);
    m_window->setObjectName(QStringLiteral("halvane-floating-timer"));
    m_window->setWindowTitle(QStringLiteral("Halvane Timer"));
    m_window->setAcceptsFocus(false);
    m_window->setMovableByBackground(true);
    // The filter is what lets eventFilter turn a window-manager close into a controller hide.
    m_window->installEventFilter(this);
    // The panel keeps its full size inside a window that grows from a sliver: the window clips it while sliding.
    m_view = new FloatingTimerView(m_engine,
                                   {[this] { hide(); },
                                    [this] {
                                        if (m_toggleTasks)
                                            m_toggleTasks();
                                    }},
                                   m_window.get());
    m_view->move(0, 0);

    // An empty screen source counts the same as no screen.
    const std::optional<ScreenFrames> frames = m_screens ? m_screens() : std::nullopt;
    if (!frames) {
        // Clearing the shown frame makes animateIn only raise and animateOut finish at once, so
        // the fallback window appears opaque straight away.
        m_shownFrame.reset();
        m_window->setGeometry(floating_placement::timerFallbackFrame());
        m_window->setWindowOpacity(1.0);
        X11TaskbarHints::keepOffTaskbarAndPager(m_window->winId());
        m_window->show();
        return;
    }
    m_shownFrame = floating_placement::timerShownFrame(frames->available);
    // The tucked frame shares the shown frame's x, so the window slides straight down into place.
    m_window->setGeometry(floating_placement::timerTuckedFrame(frames->screen, m_shownFrame->x()));
    // It starts transparent; animateIn fades it to 1 over the same curve as the slide.
    m_window->setWindowOpacity(0.0);
    X11TaskbarHints::keepOffTaskbarAndPager(m_window->winId());
    m_window->show();
}

void FloatingTimerWindowController::animateIn() {
    if (!m_shownFrame) {
        m_window->raise();
        return;
    }
    m_window->raise();
    // Both animations share one curve and start from the current values, so a window caught
    // halfway out turns back smoothly.
    const MotionCurve curve = MotionCurve::easeOut(showSeconds);
    Motion::animate(m_window.get(), "windowOpacity", 1.0, curve);
    Motion::animate(m_window.get(), "geometry", *m_shownFrame, curve);
}

void FloatingTimerWindowController::animateOut(std::function<void()> finished) {
    const std::optional<ScreenFrames> frames = m_screens ? m_screens() : std::nullopt;
    // With no screen or no shown frame the completion runs at once; the lifecycle still defers the
    // removal to its own task.
    if (!frames || !m_shownFrame) {
        finished();
        return;
    }
    // Straight up above the window's current left edge, wherever the user dragged it.
    const QRect target = floating_placement::timerTuckedFrame(frames->screen, m_window->geometry().x());
    const MotionCurve curve = MotionCurve::easeIn(hideSeconds);
    Motion::animate(m_window.get(), "windowOpacity", 0.0, curve);
    // Only the geometry animation carries the completion; it has the same duration as the fade, so
    // both end together.
    Motion::animate(m_window.get(), "geometry", target, curve, 0, std::move(finished));
}

void FloatingTimerWindowController::remove() {
    // The view is a child of the window and goes with it, so the pointer is cleared first.
    m_view = nullptr;
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window->hide();
        // release ends the unique_ptr's ownership and deleteLater deletes the window once control
        // returns to the event loop.
        m_window.release()->deleteLater();
    }
}

bool FloatingTimerWindowController::eventFilter(QObject *watched, QEvent *event) {
    // A close from the window manager (Alt+F4) hides through the controller, so it never holds a window nobody sees.
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        // Ignoring the close keeps Qt from closing the window itself; the lifecycle's hide
        // animates it out and removes it.
        event->ignore();
        hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvane

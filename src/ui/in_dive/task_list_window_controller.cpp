#include "ui/in_dive/task_list_window_controller.h"

#include "session/dive_manager.h"
#include "session/session_task_storage.h"
#include "ui/common/floating_window.h"
#include "ui/common/motion.h"
#include "ui/common/screen_fit.h"
#include "ui/common/window_fit.h"
#include "ui/in_dive/floating_placement.h"
#include "ui/in_dive/focusable_text_field.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace halvane {

namespace {

std::optional<QRect> primaryAvailable() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? std::optional(screen->availableGeometry()) : std::nullopt;
}

} // namespace

TaskListWindowController::TaskListWindowController(TaskListWindowView::Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_screens(&primaryAvailable),
      m_lifecycle(m_services.scheduler, actions()) {
    connect(&m_services.engine, &DiveManager::currentSessionChanged, this, [this] {
        if (const std::optional<SessionState> &dive = m_services.engine.currentSession())
            m_lastDiveId = dive->id;
    });
    connect(&m_services.engine, &DiveManager::pendingSessionSummaryChanged, this, &TaskListWindowController::stepAside);
}

void TaskListWindowController::stepAside() {
    if (!m_services.engine.pendingSessionSummary() || !m_window || !m_view || !m_window->isVisible())
        return;
    // The list stays open after surfacing, but on the checklist of the dive just ended rather than a new, empty one,
    // and beside the summary in the middle of the screen rather than over it.
    for (const ArchivedSession &session : m_services.store.archivedSessions()) {
        if (session.id == m_lastDiveId) {
            m_view->flow().selectTab(session.id);
            break;
        }
    }
    const std::optional<QRect> available = m_screens ? m_screens() : std::nullopt;
    if (!available)
        return;
    const QRect centre = floating_placement::centred(*available, QSize(summaryWidth, available->height()));
    if (!m_window->frameGeometry().intersects(centre))
        return;
    if (const std::optional<QRect> beside =
            floating_placement::besideCentre(*available, m_window->size(), summaryWidth))
        m_window->move(beside->topLeft());
}

TaskListWindowController::~TaskListWindowController() = default;

FloatingWindowLifecycle::WindowActions TaskListWindowController::actions() {
    return {[this] { build(); }, [this] { bringForward(); },
            [this] {
                bringForward();
                Motion::animate(m_window.get(), "windowOpacity", 1.0, MotionCurve::easeOut(showSeconds));
            },
            [this](std::function<void()> finished) {
                Motion::animate(m_window.get(), "windowOpacity", 0.0, MotionCurve::easeIn(hideSeconds), 0,
                                std::move(finished));
            },
            [this] { remove(); }};
}

namespace {

std::optional<QRect> frameOf(const QWidget *origin) {
    const QWidget *window = origin ? origin->window() : nullptr;
    if (!window || !window->isVisible())
        return std::nullopt;
    return window->frameGeometry();
}

} // namespace

void TaskListWindowController::showWindow(const QWidget *origin) {
    m_originFrame = frameOf(origin);
    m_lifecycle.show();
}

void TaskListWindowController::hideWindow() {
    m_lifecycle.hide();
}

void TaskListWindowController::toggleWindow(const QWidget *origin) {
    m_originFrame = frameOf(origin);
    m_lifecycle.toggle();
}

void TaskListWindowController::build() {
    m_window = std::make_unique<FloatingWindow>(theme::Material::inDive, 16);
    m_window->setObjectName(QStringLiteral("halvane-task-list"));
    m_window->setWindowTitle(QStringLiteral("Halvane Tasks"));
    m_window->setMovableByBackground(true);
    m_window->installEventFilter(this);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The close button holds the controller weakly: a late click after the controller is gone does nothing.
    QPointer<TaskListWindowController> self(this);
    m_view = new TaskListWindowView(m_services, [self] {
        if (self)
            self->hideWindow();
    });
    layout->addWidget(m_view);
    if (!m_draft.isEmpty())
        m_view->flow().setNewTaskText(m_draft);
    const std::optional<QRect> available = m_screens ? m_screens() : std::nullopt;
    // Grown with the text size, never beyond the screen's free area: the list scrolls, the new-task field stays.
    if (available)
        m_view->setFixedSize(ScreenFit::fitted(theme::scaled(TaskListWindowView::panelSize), *available, {}));
    m_window->setFixedSize(m_view->size());
    m_window->move(available ? floating_placement::checklistFrame(*available, m_window->size(), m_originFrame).topLeft()
                             : QPoint(0, 0));
    WindowFit::of(m_window.get());
    m_window->setWindowOpacity(0.0);
    m_window->show();
    focusNewTaskField();
    Q_EMIT windowChanged();
}

void TaskListWindowController::focusNewTaskField() {
    // One turn later, once the window manager has made the new window active: the first keys typed go into the
    // field when the list opens for planning (not on an archived checklist).
    QPointer<TaskListWindowView> view(m_view);
    QTimer::singleShot(0, this, [view] {
        if (view && view->newTaskRow()->isVisible())
            view->newTaskField()->setFocus(Qt::OtherFocusReason);
    });
}

void TaskListWindowController::bringForward() {
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TaskListWindowController::remove() {
    if (m_view)
        m_draft = m_view->flow().newTaskText();
    m_view = nullptr;
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window->hide();
        m_window.release()->deleteLater();
    }
    Q_EMIT windowChanged();
}

bool TaskListWindowController::eventFilter(QObject *watched, QEvent *event) {
    // A close from the window manager fades out through the controller like the close button.
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        event->ignore();
        hideWindow();
        return true;
    }
    // However the window came to be active (the field was focused before, or the window opened behind a popup that
    // kept the keyboard), a list that has nothing focused takes typing in its new-task field.
    if (watched == m_window.get() && event->type() == QEvent::WindowActivate && m_view &&
        !m_window->focusWidget() && m_view->newTaskRow()->isVisible())
        m_view->newTaskField()->setFocus(Qt::OtherFocusReason);
    // Escape that no field took (the subtask field takes it to cancel) closes the list.
    if (watched == m_window.get() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            hideWindow();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvane

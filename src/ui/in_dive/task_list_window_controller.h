#pragma once

#include "platform/shared_instance.h"
#include "ui/in_dive/floating_window_lifecycle.h"
#include "ui/in_dive/task_list_window_view.h"

#include <QObject>
#include <QUuid>

#include <memory>

namespace halvane {

class FloatingWindow;

// Owns the floating checklist window: built on demand (each time with a new view, which ties the checklist to the
// running dive), faded in and out, above other windows on every desktop, dragged by its background, and able to
// take typing although it has no title bar. Only the user opens and closes it (Escape closes it too). It opens
// beside the window it was opened from, or beside the timer, with the new-task field focused for planning; a task
// typed but not yet added is kept for the next opening.
//
// Public API for other screens (the running-dive screens' checklist buttons and the timer's "Tasks" button):
// TaskListWindowController::shared().toggleWindow(origin); also showWindow(origin) and hideWindow().
class TaskListWindowController final : public QObject, public SharedInstance<TaskListWindowController> {
    Q_OBJECT

public:
    using ScreenSource = std::function<std::optional<QRect>()>; // the available area of the main screen

    static constexpr double showSeconds = 0.2;
    static constexpr double hideSeconds = 0.15;

    explicit TaskListWindowController(TaskListWindowView::Services services, QObject *parent = nullptr);
    ~TaskListWindowController() override;

    // `origin` is the window whose button asked (the main window, the popover, the timer); none places the list
    // beside where the timer stands.
    void showWindow(const QWidget *origin = nullptr);
    void hideWindow();
    // Hidden or fading out: show; shown: hide.
    void toggleWindow(const QWidget *origin = nullptr);

    FloatingWindowLifecycle::Phase phase() const { return m_lifecycle.phase(); }
    bool hasWindow() const { return m_lifecycle.hasWindow(); }
    FloatingWindow *window() const { return m_window.get(); }
    // The width of the summary windows in the middle of the screen that the list keeps clear of after a dive.
    static constexpr int summaryWidth = 420;
    TaskListWindowView *view() const { return m_view; }
    void setScreenSource(ScreenSource source) { m_screens = std::move(source); }

Q_SIGNALS:
    void windowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FloatingWindowLifecycle::WindowActions actions();
    void build();
    void bringForward();
    void remove();
    void stepAside();
    void focusNewTaskField();

    TaskListWindowView::Services m_services;
    QUuid m_lastDiveId;
    ScreenSource m_screens;
    // The frame of the window the list was last asked from, read when the list is built.
    std::optional<QRect> m_originFrame;
    QString m_draft;
    std::unique_ptr<FloatingWindow> m_window;
    TaskListWindowView *m_view = nullptr;
    FloatingWindowLifecycle m_lifecycle;
};

} // namespace halvane

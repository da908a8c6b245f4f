#include "ui/in_dive/floating_placement.h"
#include "ui/in_dive/floating_timer_view.h"
#include "ui/in_dive/floating_timer_window_controller.h"
#include "ui/in_dive/focusable_text_field.h"
#include "ui/in_dive/scuba_tank_view.h"
#include "ui/in_dive/task_list_window_controller.h"

#include "support/dive_engine_fixture.h"
#include "support/in_memory_checklist_files.h"
#include "support/repaints.h"
#include "ui/common/elided_label.h"
#include "ui/common/floating_window.h"
#include "ui/common/mode_accent.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Phase = FloatingWindowLifecycle::Phase;

namespace {

const PomodoroConfig kPomodoro{25, 5, 15, 4, true};

struct InDiveWindowsTest : testing::Test {
    InDiveWindowsTest() {
        taskList = std::make_unique<TaskListWindowController>(
            TaskListWindowView::Services{*f.engine, f.tasks, f.scheduler,
                                         TaskExporter::Environment{files,
                                                                   f.clock,
                                                                   [](const QUrl &) { return true; },
                                                                   [](const QString &) { return false; },
                                                                   [](const QString &) {},
                                                                   {}}});
        timer = std::make_unique<FloatingTimerWindowController>(*f.engine, f.scheduler, [this] {
            ++taskToggles;
            taskList->toggleWindow();
        });
        f.engine->setFloatingTimer(timer.get());
    }
    ~InDiveWindowsTest() override { f.engine->setFloatingTimer(&f.timer); }

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    Motion::ImmediateScope immediate;
    DiveEngineFixture f;
    InMemoryChecklistFiles files;
    std::unique_ptr<TaskListWindowController> taskList;
    std::unique_ptr<FloatingTimerWindowController> timer;
    int taskToggles = 0;
};

DiveMode abyssMode() {
    DiveMode mode = DiveMode::deepDive();
    mode.id = QUuid::createUuid();
    return mode;
}

} // namespace

TEST_F(InDiveWindowsTest, TimerComesASecondAfterTheStartInTheLowerRightCorner) {
    f.start(DiveMode::quickDip());
    EXPECT_EQ(timer->window(), nullptr);
    f.advance(1);
    FloatingWindow *window = timer->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QRect area = available();
    EXPECT_EQ(window->geometry(), QRect(area.right() + 1 - 140, area.bottom() + 1 - 210, 120, 190));
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->windowFlags() & Qt::Tool);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(timer->view()->tank()->timeText(), "24:59"); // the dive started a second ago

    // Showing again only raises the same window.
    timer->show();
    EXPECT_EQ(timer->window(), window);
}

TEST_F(InDiveWindowsTest, SurfacingHidesTheTimerAndAShowDuringTheSlideOutKeepsIt) {
    f.start(DiveMode::quickDip());
    f.advance(1);
    timer->hide();
    EXPECT_EQ(timer->phase(), Phase::hiding);
    timer->show(); // before the removal task ran
    f.advance(1);
    ASSERT_NE(timer->window(), nullptr);
    EXPECT_TRUE(timer->window()->isVisible());
    EXPECT_EQ(timer->window()->geometry().topLeft(),
              QPoint(available().right() + 1 - 140, available().bottom() + 1 - 210));

    f.engine->surface(true);
    EXPECT_EQ(timer->phase(), Phase::hiding);
    f.advance(2);
    EXPECT_EQ(timer->window(), nullptr);
    EXPECT_EQ(timer->phase(), Phase::hidden);
}

TEST_F(InDiveWindowsTest, AfterSurfacingTheOpenListShowsTheEndedDiveBesideTheSummary) {
    const QRect area(0, 32, 1280, 768);
    taskList->setScreenSource([area] { return area; });
    f.start(DiveMode::quickDip(), QStringLiteral("Ship it"));
    const QUuid dive = f.engine->currentSession()->id;
    f.advance(1);
    taskList->showWindow();
    f.tasks.setTasks({TaskItem{QUuid::createUuid(), QStringLiteral("Notes"), false, {}, false}});
    ASSERT_TRUE(taskList->window()->geometry().intersects(
        floating_placement::centred(area, QSize(TaskListWindowController::summaryWidth, area.height()))));
    f.engine->surface(true);
    f.advance(2);
    ASSERT_TRUE(f.engine->pendingSessionSummary().has_value());
    ASSERT_TRUE(taskList->hasWindow()); // it stays open
    ASSERT_TRUE(taskList->view()->flow().selectedSession().has_value());
    EXPECT_EQ(taskList->view()->flow().selectedSession()->id, dive);
    EXPECT_EQ(taskList->view()->flow().selectedSession()->name, QStringLiteral("Ship it"));
    const QRect centre =
        floating_placement::centred(area, QSize(TaskListWindowController::summaryWidth, area.height()));
    EXPECT_FALSE(taskList->window()->frameGeometry().intersects(centre));
    EXPECT_EQ(taskList->window()->geometry().topLeft(), QPoint(20, 32 + (768 - 450) / 2));
}

TEST(FloatingPlacement, TheChecklistStandsBesideWhatItBelongsTo) {
    const QRect area(0, 0, 1280, 800);
    const QSize list(320, 450);
    struct Case {
        const char *what;
        std::optional<QRect> origin;
        QPoint expected;
    };
    const Case cases[] = {
        // No window asked: left of where the timer stands, bottoms aligned (the timer is low on the screen).
        {"timer", std::nullopt, QPoint(1140 - 12 - 320, 590 + 190 - 450)},
        {"centred main window, left of it, tops aligned", QRect(410, 40, 460, 720), QPoint(78, 40)},
        {"window at the left edge, right of it", QRect(20, 100, 400, 600), QPoint(432, 100)},
        {"popover under the tray", QRect(920, 32, 340, 560), QPoint(588, 32)},
        {"too wide for either side: the roomier side, inside the screen", QRect(100, 0, 1000, 800), QPoint(960, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(floating_placement::checklistFrame(area, list, c.origin), QRect(c.expected, list)) << c.what;
    // A screen smaller than the list keeps its top left corner on screen.
    EXPECT_EQ(floating_placement::checklistFrame(QRect(0, 0, 300, 400), list, std::nullopt).topLeft(), QPoint(0, 0));
}

TEST(FloatingPlacement, BesideTheCentreOnlyWhereThereIsRoom) {
    EXPECT_EQ(floating_placement::besideCentre(QRect(0, 0, 1280, 800), QSize(320, 450), 420), QRect(20, 175, 320, 450));
    EXPECT_EQ(floating_placement::besideCentre(QRect(0, 0, 1024, 600), QSize(320, 450), 420), std::nullopt);
}

TEST_F(InDiveWindowsTest, WithoutAScreenTheTimerStandsAtOneHundredOpaque) {
    timer->setScreenSource([] { return std::nullopt; });
    timer->show();
    ASSERT_NE(timer->window(), nullptr);
    EXPECT_EQ(timer->window()->geometry(), QRect(100, 100, 120, 190));
    EXPECT_DOUBLE_EQ(timer->window()->windowOpacity(), 1.0);
    timer->hide();
    f.scheduler.runDue();
    EXPECT_EQ(timer->window(), nullptr);
}

TEST_F(InDiveWindowsTest, HidingSlidesUpAboveTheWindowsCurrentLeftEdge) {
    timer->show();
    timer->window()->move(400, 300); // dragged by the user
    timer->hide();
    // Immediate motion: the window is tucked above the top of the screen before it is removed.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(timer->window()->geometry(), QRect(400, screen.y() - 20, 30, 50));
    EXPECT_DOUBLE_EQ(timer->window()->windowOpacity(), 0.0);
    f.scheduler.runDue();
    EXPECT_EQ(timer->window(), nullptr);
}

TEST_F(InDiveWindowsTest, TimerButtonsHideSurfaceAndToggleTheChecklist) {
    f.start(DiveMode::quickDip(), QStringLiteral("Ship it"), kPomodoro);
    f.advance(1);
    FloatingTimerView *view = timer->view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->closeButton()->toolTip(), "Hide oxygen bottle");
    EXPECT_EQ(view->tasksButton()->toolTip(), "Tasks");
    EXPECT_EQ(view->closeButton()->cursor().shape(), Qt::PointingHandCursor);

    view->tasksButton()->click();
    EXPECT_EQ(taskToggles, 1);
    EXPECT_EQ(taskList->phase(), Phase::shown);
    view->tasksButton()->click();
    EXPECT_EQ(taskList->phase(), Phase::hiding);

    view->closeButton()->click();
    f.scheduler.runDue();
    EXPECT_EQ(timer->window(), nullptr);

    // The main window's oxygen button brings it back; "Surface" ends the dive early.
    timer->show();
    timer->view()->surfaceButton()->click();
    EXPECT_EQ(f.engine->currentSession()->phase, DivePhase::surfacing);
    f.advance(2);
    EXPECT_FALSE(f.engine->currentSession().has_value());
    EXPECT_EQ(timer->window(), nullptr);
}

TEST_F(InDiveWindowsTest, AWindowManagerCloseHidesThroughTheController) {
    timer->show();
    timer->window()->close();
    EXPECT_EQ(timer->phase(), Phase::hiding);
    f.scheduler.runDue();
    EXPECT_EQ(timer->window(), nullptr);

    taskList->showWindow();
    taskList->window()->close();
    f.scheduler.runDue();
    EXPECT_FALSE(taskList->hasWindow());
}

TEST_F(InDiveWindowsTest, TimerViewFollowsTheDive) {
    FloatingTimerView idle(*f.engine, {});
    EXPECT_EQ(idle.tank()->progress(), 1.0);
    EXPECT_EQ(idle.tank()->timeText(), "--:--");
    EXPECT_EQ(idle.tank()->accentColor(), theme::cyan(&idle));
    EXPECT_FALSE(idle.anchorLabel()->isVisibleTo(&idle));
    EXPECT_FALSE(idle.dots()->isVisibleTo(&idle));
    EXPECT_TRUE(idle.surfaceButton()->isEnabled());

    f.start(DiveMode::quickDip(),
            QStringLiteral("An anchor text that is much longer than the seventy points the timer has for it"),
            kPomodoro);
    f.advance(5 * 60); // five minutes since the start, the first second under water included
    FloatingTimerView view(*f.engine, {});
    view.show();
    EXPECT_DOUBLE_EQ(view.tank()->progress(), 0.8);
    EXPECT_EQ(view.tank()->timeText(), "20:00");
    EXPECT_EQ(view.tank()->accentColor(), modeAccentColor(DiveMode::quickDip(), &view));
    EXPECT_TRUE(view.anchorLabel()->isVisible());
    EXPECT_LE(view.anchorLabel()->width(), 70);
    EXPECT_TRUE(view.anchorLabel()->isElided());
    EXPECT_TRUE(view.dots()->isVisible());
    EXPECT_EQ(view.state().cycleDots.size(), 4);

    // Each tick moves it on.
    f.advance(60);
    EXPECT_EQ(view.tank()->timeText(), "19:00");

    // Closed, it reads nothing each second; it shows the time of the moment it comes back.
    view.hide();
    f.advance(60);
    EXPECT_EQ(view.tank()->timeText(), "19:00");
    view.show();
    EXPECT_EQ(view.tank()->timeText(), "18:00");
}

TEST_F(InDiveWindowsTest, TheSurfaceButtonIsDisabledAtAbyssDepth) {
    f.start(abyssMode());
    f.advance(1);
    PlainButton *surface = timer->view()->surfaceButton();
    EXPECT_FALSE(surface->isEnabled());
    surface->click();
    EXPECT_EQ(f.engine->currentSession()->phase, DivePhase::submerged);
}

TEST(ScubaTankViewTest, LevelColourAndBubbles) {
    Motion::ImmediateScope immediate;
    ScubaTankView tank;
    const QColor accent = theme::withAlpha(theme::blue(), 0.7);
    tank.setValues(0.4, "9:00", false, accent);
    EXPECT_EQ(tank.levelColor(), accent);
    tank.setValues(0.2, "5:00", false, accent);
    EXPECT_EQ(tank.levelColor(), theme::color(theme::SystemColor::orange, theme::Appearance::dark));
    tank.setValues(0.19, "4:45", false, accent);
    EXPECT_EQ(tank.levelColor(), theme::color(theme::SystemColor::red, theme::Appearance::dark));
    EXPECT_TRUE(tank.bubblesShown());
    tank.setValues(0.8, "4:00", true, accent);
    EXPECT_EQ(tank.levelColor(), theme::color(theme::SystemColor::green, theme::Appearance::dark));
    EXPECT_FALSE(tank.bubblesShown());
    tank.setValues(0.1, "1:00", false, accent);
    EXPECT_FALSE(tank.bubblesShown());
    // Immediate motion keeps the bubbles still.
    tank.setValues(1.0, "∞", false, accent);
    tank.show();
    EXPECT_TRUE(tank.bubblesShown());
    EXPECT_FALSE(tank.bubblesAnimating());
}

TEST(ScubaTankViewTest, BubblesRiseOnlyWhileShownAndStartAgainFromTheBottom) {
    ScubaTankView tank;
    tank.setValues(1.0, "∞", false, theme::cyan());
    tank.show();
    EXPECT_TRUE(tank.bubblesAnimating());
    tank.setValues(0.05, "0:30", false, theme::cyan());
    EXPECT_FALSE(tank.bubblesAnimating());
    tank.setValues(0.5, "5:00", false, theme::cyan());
    EXPECT_TRUE(tank.bubblesAnimating());
    tank.hide();
    EXPECT_FALSE(tank.bubblesAnimating());
}

// The timer's window as the app shows it, drawn off screen.
struct ShownTimer {
    ShownTimer() {
        window.setTranslucent(true);
        view = new FloatingTimerView(f.engine(), {}, &window);
        window.setFixedSize(FloatingTimerView::panelSize);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
    }
    struct Engine {
        Engine() {
            fixture.start(DiveMode::quickDip(), QStringLiteral("Write the report"));
            fixture.advance(DiveManager::submergeDelay + 1);
        }
        DiveManager &engine() { return *fixture.engine; }
        DiveEngineFixture fixture;
    } f;
    FloatingWindow window{theme::Material::inDive, 14};
    FloatingTimerView *view;
};

// A frame repaints only the bubbles' column over the frame before, from pictures made once: each frame must be the
// very picture of the whole window drawn at that moment, through the rise, its repeats and a liquid step.
TEST(ScubaTankViewTest, EachBubbleFrameOverTheLastIsTheWholeTankAtThatMoment) {
    ShownTimer shown;
    ScubaTankView *tank = shown.view->tank();
    const int rate = tank->bubbleFrameRate();
    ASSERT_EQ(rate, ScubaTankView::defaultBubbleFramesPerSecond);
    const QRect column(tank->mapTo(&shown.window, tank->bubblesArea().topLeft()), tank->bubblesArea().size());
    tank->showBubblesAt(0);
    QPixmap canvas = shown.window.grab();
    int checked = 0;
    for (int frame = 1; frame <= 4 * rate; ++frame) {
        if (frame == 2 * rate) {
            // The liquid sinks: the tick repaints the whole tank.
            shown.f.fixture.advance(60);
            canvas = shown.window.grab();
        }
        tank->showBubblesAt(frame / static_cast<qreal>(rate));
        shown.window.render(&canvas, column.topLeft(), QRegion(column));
        ASSERT_EQ(canvas.toImage(), shown.window.grab().toImage()) << "frame " << frame;
        ++checked;
    }
    EXPECT_EQ(checked, 4 * rate);
}

// Once every bubble rises, the pictures come round again after a rise (1.5 s); before that the last bubble still
// waits at the mouthpiece.
TEST(ScubaTankViewTest, TheBubblesRepeatAfterEachRiseOnceAllThreeRise) {
    ShownTimer shown;
    ScubaTankView *tank = shown.view->tank();
    const auto at = [&](qreal seconds) {
        tank->showBubblesAt(seconds);
        return shown.window.grab().toImage();
    };
    const QImage rising = at(0.8);
    EXPECT_EQ(at(0.8 + 1.5), rising);
    EXPECT_EQ(at(0.8 + 15), rising);
    EXPECT_NE(at(1.1), rising);
    EXPECT_NE(at(0.2 + 1.5), at(0.2)) << "at 0.2 s the third bubble has not left yet";
}

// The still parts are drawn in layers kept apart; after the liquid moves the tank is the picture a new tank draws.
TEST(ScubaTankViewTest, AfterTheLiquidMovesTheTankIsWhatANewTankDraws) {
    const auto host = [](ScubaTankView *tank) {
        auto *window = new QWidget;
        window->setAttribute(Qt::WA_DontShowOnScreen);
        tank->setParent(window);
        tank->setFixedSize(ScubaTankView::naturalSize * 1.5);
        window->setFixedSize(tank->size());
        window->show();
        return std::unique_ptr<QWidget>(window);
    };
    auto *moved = new ScubaTankView;
    auto *fresh = new ScubaTankView;
    const auto movedWindow = host(moved);
    const auto freshWindow = host(fresh);
    moved->setValues(0.9, QStringLiteral("54:00"), false, theme::cyan());
    const QImage full = moved->grab().toImage();
    moved->setValues(0.3, QStringLiteral("18:00"), false, theme::cyan());
    fresh->setValues(0.3, QStringLiteral("18:00"), false, theme::cyan());
    EXPECT_NE(moved->grab().toImage(), full);
    EXPECT_EQ(moved->grab().toImage(), fresh->grab().toImage());
}

// A liquid step redraws only the rows the surface crossed, and a tick repaints only the characters of the time that
// changed: after every step of a whole dive, the pixels on screen (each repaint laid over the last) are the very tank
// a new tank draws then, and a step that only moves the liquid leaves the bubbles' column alone (their played pictures
// stay good).
TEST(ScubaTankViewTest, StepByStepTheSinkingLiquidLeavesTheTankANewTankDraws) {
    Motion::ImmediateScope immediate;
    const QColor accent = theme::withAlpha(theme::blue(), 0.7);
    // The time counts down from 10:00, one character shorter from the next tick on.
    const auto timeText = [](int tick) {
        const int left = 600 - tick;
        return QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QChar('0'));
    };
    for (const qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        QWidget window;
        auto *tank = new ScubaTankView(&window);
        tank->setFixedSize(ScubaTankView::naturalSize * scale);
        window.setFixedSize(tank->size());
        tank->setValues(1.0, timeText(0), false, accent);
        window.show();
        QCoreApplication::processEvents();
        QPixmap screen = window.grab();
        test::Repaints repainted;
        tank->installEventFilter(&repainted);
        // Each step moves the liquid by 0.7 points: more than the half device pixel after which the tank draws it
        // again (it lags by less than that, where the eye cannot tell).
        constexpr int steps = 100;
        int partial = 0;
        // A step: the time ticks with the level where it was, then the level moves as the time ticks again.
        const auto tick = [&](int step, double progress, const QString &time) {
            const QColor before = tank->levelColor();
            const bool bubblesBefore = tank->bubblesShown();
            repainted.area = QRegion();
            tank->setValues(progress, time, false, accent);
            QCoreApplication::processEvents();
            const QRegion area = repainted.area;
            window.render(&screen, area.boundingRect().topLeft(), area); // the tank stands at the window's origin
            QWidget freshWindow;
            auto *fresh = new ScubaTankView(&freshWindow);
            fresh->setFixedSize(tank->size());
            freshWindow.setFixedSize(tank->size());
            fresh->setValues(progress, time, false, accent);
            ASSERT_EQ(screen.toImage(), freshWindow.grab().toImage()) << "step " << step << " " << time.toStdString();
            if (tank->levelColor() == before && tank->bubblesShown() == bubblesBefore) {
                EXPECT_FALSE(area.intersects(tank->bubblesArea())) << "step " << step;
                ++partial;
            }
        };
        for (int step = 1; step <= steps && !testing::Test::HasFatalFailure(); ++step) {
            tick(step, 1.0 - static_cast<double>(step - 1) / steps, timeText(2 * step - 1));
            tick(step, 1.0 - static_cast<double>(step) / steps, timeText(2 * step));
        }
        EXPECT_GT(partial, 2 * steps * 3 / 4);
    }
}

TEST_F(InDiveWindowsTest, ChecklistToggleFadesAndAToggleDuringTheFadeOutShowsAgain) {
    taskList->toggleWindow();
    FloatingWindow *window = taskList->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
    EXPECT_FALSE(window->testAttribute(Qt::WA_ShowWithoutActivating)) << "the checklist takes typing";
    EXPECT_FALSE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(window->geometry(), floating_placement::checklistFrame(available(), QSize(320, 450), std::nullopt));

    taskList->toggleWindow();
    EXPECT_EQ(taskList->phase(), Phase::hiding);
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 0.0);
    taskList->toggleWindow(); // during the fade-out
    EXPECT_EQ(taskList->phase(), Phase::shown);
    f.scheduler.advance(1);
    EXPECT_EQ(taskList->window(), window);
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);

    // The header's close button hides it like the toggle; the next show builds a new window and view.
    TaskListWindowView *firstView = taskList->view();
    taskList->view()->closeButton()->click();
    f.scheduler.advance(1);
    EXPECT_FALSE(taskList->hasWindow());
    taskList->showWindow();
    EXPECT_NE(taskList->view(), nullptr);
    EXPECT_NE(taskList->view(), firstView);
}

TEST_F(InDiveWindowsTest, ChecklistOpensBesideItsWindowReadyForTypingAndEscapeClosesIt) {
    const QRect area(0, 0, 1280, 800);
    taskList->setScreenSource([area] { return area; });
    f.start(DiveMode::quickDip(), QStringLiteral("Ship it"));
    f.advance(1);
    QWidget mainWindow;
    mainWindow.setGeometry(410, 40, 460, 720);
    mainWindow.show();
    taskList->toggleWindow(&mainWindow);
    FloatingWindow *window = taskList->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->frameGeometry().topLeft(),
              floating_placement::checklistFrame(area, window->size(), mainWindow.frameGeometry()).topLeft());
    EXPECT_FALSE(window->frameGeometry().intersects(mainWindow.frameGeometry()));

    // The first keys go into "Add a task...".
    FocusableTextField *field = taskList->view()->newTaskField();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("Draft"));
    EXPECT_EQ(taskList->view()->flow().newTaskText(), "Draft");

    // Escape in the field closes the list; what was typed is there when it opens again.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(taskList->phase(), Phase::hiding);
    f.scheduler.advance(1);
    EXPECT_FALSE(taskList->hasWindow());
    taskList->toggleWindow();
    ASSERT_NE(taskList->view(), nullptr);
    EXPECT_EQ(taskList->view()->newTaskField()->text(), "Draft");
    EXPECT_TRUE(f.tasks.tasks().isEmpty());

    // Escape with no field focused closes it too.
    QTest::keyClick(taskList->window(), Qt::Key_Escape);
    EXPECT_EQ(taskList->phase(), Phase::hiding);
}

TEST_F(InDiveWindowsTest, ChecklistOpenedFromThePopoverTakesTypingAndEscape) {
    f.start(DiveMode::quickDip(), QStringLiteral("Ship it"));
    f.advance(1);
    // The tray popover is a popup: it holds the keyboard while open and closes as the checklist opens.
    QWidget popover(nullptr, Qt::Popup);
    popover.setGeometry(900, 40, 300, 400);
    popover.show();
    QCoreApplication::processEvents();
    taskList->toggleWindow(&popover);
    popover.hide();
    FloatingWindow *window = taskList->window();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QCoreApplication::processEvents();
    FocusableTextField *field = taskList->view()->newTaskField();
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Plan"));
    EXPECT_EQ(taskList->view()->flow().newTaskText(), "Plan");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(taskList->phase(), Phase::hiding);

    // Activated with nothing focused (the field lost its focus while the window was inactive): the field takes it.
    f.scheduler.advance(1);
    taskList->toggleWindow();
    window = taskList->window();
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents();
    window->focusWidget() ? window->focusWidget()->clearFocus() : void();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(QApplication::focusWidget(), taskList->view()->newTaskField());
}

TEST_F(InDiveWindowsTest, ChecklistStaysOpenAfterSurfacingAndShowsTheArchive) {
    f.start(DiveMode::quickDip(), QStringLiteral("Ship it"));
    f.advance(1);
    taskList->showWindow();
    EXPECT_EQ(f.tasks.currentSessionName(), "Ship it");
    f.tasks.setTasks({TaskItem{QUuid::createUuid(), QStringLiteral("Notes"), false, {}, false}});
    f.engine->surface(true);
    f.advance(2);
    ASSERT_TRUE(taskList->hasWindow());
    EXPECT_EQ(taskList->view()->tabs().size(), 2);
    EXPECT_EQ(f.tasks.archivedSessions().first().name, "Ship it");
}

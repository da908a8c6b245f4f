// The menu-bar popover's screens in their states, each inside the popover window as it shows under the tray icon.

#include "gallery.h"
#include "gallery_environment.h"

#include "session/dive_manager.h"
#include "session/session_summary.h"
#include "ui/popover/active_dive_view.h"
#include "ui/popover/popover_window.h"
#include "ui/popover/session_summary_view.h"

using namespace halvane;
using gallery::Environment;

namespace {

// On a desktop of 1280 by 800 with the tray at the top, like the Xvfb walk.
QWidget *framed(QWidget *screen) {
    auto *window = new PopoverWindow(screen);
    window->setScreenArea(QRect(0, 32, 1280, 768));
    window->fitToContent();
    return window;
}

const gallery::ShotOptions popover{.desktop = true, .margin = 24};

SessionSummary richSummary() {
    SessionSummary s;
    s.duration = 25 * 60 + 4;
    s.distractionsBlocked = 6;
    s.blockedApps = {QStringLiteral("Slack"), QStringLiteral("Discord"), QStringLiteral("Slack")};
    s.blockedSites = {QStringLiteral("reddit.com")};
    s.currentStreak = 8;
    s.driftCount = 2;
    s.stepsCompleted = 3;
    s.tasksCompleted = 2;
    s.tasksTotal = 3;
    return s;
}

QWidget *activeDive(Environment &env) {
    return framed(new ActiveDiveView(env.engine(), {}));
}

DiveMode minutes(DiveMode mode, qint64 duration) {
    mode.durationMinutes = duration;
    return mode;
}

const gallery::Registrar shots{
    {QStringLiteral("popover_dive_tank_full"),
     [](Environment &env) -> QWidget * {
         env.startDive(DiveMode::quickDip(), QStringLiteral("Write the quarterly report for the board meeting"));
         env.advance(2);
         return activeDive(env);
     },
     popover},
    {QStringLiteral("popover_dive_tank_low"),
     [](Environment &env) -> QWidget * {
         env.startDive(minutes(DiveMode::deepDive(), 30), QStringLiteral("Fix the login bug"));
         for (int i = 0; i < 3; ++i)
             env.engine().handleBlocked(QStringLiteral("app"), QStringLiteral("Slack"));
         env.advance(26 * 60 + 5);
         return activeDive(env);
     },
     popover},
    {QStringLiteral("popover_dive_tank_orange"),
     [](Environment &env) -> QWidget * {
         env.startDive(minutes(DiveMode::floatMode(), 10), QStringLiteral("Inbox zero"));
         env.advance(7 * 60);
         return activeDive(env);
     },
     popover},
    {QStringLiteral("popover_dive_break"),
     [](Environment &env) -> QWidget * {
         env.fixture().start(minutes(DiveMode::quickDip(), 90), QStringLiteral("Draft the essay"),
                             PomodoroConfig{25, 5, 15, 4, true});
         env.advance(25 * 60 + 61);
         return activeDive(env);
     },
     popover},
    {QStringLiteral("popover_dive_pomodoro_work"),
     [](Environment &env) -> QWidget * {
         env.fixture().start(minutes(DiveMode::quickDip(), 90), QStringLiteral("Draft the essay"),
                             PomodoroConfig{25, 5, 15, 4, true});
         env.advance(31 * 60 + 30);
         return activeDive(env);
     },
     popover},
    {QStringLiteral("popover_dive_open_ended"),
     [](Environment &env) -> QWidget * {
         DiveMode custom = minutes(DiveMode::deepDive(), 0);
         custom.isCustom = true;
         custom.name = QStringLiteral("My abyss");
         env.startDive(custom, QStringLiteral("Read the paper"));
         env.advance(75 * 60 + 3);
         return activeDive(env);
     },
     popover},
    {QStringLiteral("popover_summary_plain"),
     [](Environment &) -> QWidget * {
         SessionSummary s;
         s.duration = 45;
         s.currentStreak = 1;
         return framed(new SessionSummaryView(s, std::nullopt, [] {}));
     },
     popover},
    {QStringLiteral("popover_summary_milestone_tasks"),
     [](Environment &) -> QWidget * {
         return framed(new SessionSummaryView(richSummary(), FocusMilestone::weekStreak, [] {}));
     },
     popover},
};

} // namespace

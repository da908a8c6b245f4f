// The real application with a command pipe, so a script can walk the quick start panel under Xvfb with xdotool.
// The panel itself is opened by the real hotkey (the script presses it). Reads one command per line on stdin:
//   point WHAT [N]   prints "x y", the screen point of a panel control: goal, close, duration, ai, manual,
//                    advanced, dive, search, approval-back, approval-dive, allowed-row N, blocked-row N,
//                    saved-card N
//   state            prints "panel=open|closed height=H approval=0|1 analyzing=0|1 mode=ai|manual session=NAME|none
//                    anchor=TEXT blocked=N domains=N"
//   signup EMAIL PASSWORD   makes an account on the configured backend and signs in; prints "auth=yes|no"
//   surface          ends the running dive at once
//   save MINUTES NAME   stores a custom session as the builder saves one (blocks two apps and three sites)
//   quit
#include "app/app_delegate.h"
#include "app/halvane_app.h"
#include "backend/auth_manager.h"
#include "blocking/app_blocker.h"
#include "platform/log.h"
#include "session/dive_manager.h"
#include "session/saved_sessions_store.h"
#include "ui/common/kit_button.h"
#include "ui/common/plain_button.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/main_window/main_window_app_table_row.h"
#include "ui/main_window/main_window_approval_view.h"
#include "ui/quick_start/goal_field.h"
#include "ui/quick_start/mode_button.h"
#include "ui/quick_start/quick_saved_session_card.h"
#include "ui/quick_start/quick_start_panel.h"
#include "ui/quick_start/quick_start_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

using namespace halvane;

namespace {

// Flushed at once so a script reading the pipe gets each answer as soon as it is printed.
void reply(const QString &text) {
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Answers the screen point of the control's middle, for xdotool; a missing or hidden control
// answers "none", so a script can wait and ask again.
void print(const QWidget *widget) {
    if (!widget || !widget->isVisible()) {
        reply(QStringLiteral("none"));
        return;
    }
    const QPoint global = widget->mapToGlobal(widget->rect().center());
    reply(QStringLiteral("%1 %2").arg(global.x()).arg(global.y()));
}

// Null when the delegate's quick start window is missing or is not a QuickStartPanel; callers then
// answer without the panel's details.
QuickStartView *panelView(HalvaneApp &app) {
    auto *panel = qobject_cast<QuickStartPanel *>(app.delegate().quickStartWindow());
    return panel ? panel->view() : nullptr;
}

// Picks among the visible rows of one list only, sorted by their top on the screen so N counts as
// a person reads them: rows at y 400, 300 and 350 give N=0 to the one at 300. An N out of range
// gives null, which prints "none".
QWidget *row(MainWindowApprovalView *approval, bool allowed, int n) {
    QList<MainWindowAppTableRow *> rows;
    for (MainWindowAppTableRow *r : approval->findChildren<MainWindowAppTableRow *>())
        if (r->isAllowed() == allowed && r->isVisible())
            rows.append(r);
    std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) {
        return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
    });
    return n >= 0 && n < rows.size() ? rows.at(n) : nullptr;
}

void point(HalvaneApp &app, const QString &what) {
    QuickStartView *view = panelView(app);
    if (!view) {
        reply(QStringLiteral("none"));
        return;
    }
    const QString name = what.section(QLatin1Char(' '), 0, 0);
    // "allowed-row 2" gives n 2; without a number the empty section turns into 0.
    const int n = what.section(QLatin1Char(' '), 1).toInt();
    // Null while the approval screen is not shown; the approval names then fall through to "none".
    MainWindowApprovalView *approval = view->approvalView();
    if (name == QStringLiteral("goal"))
        print(view->goalField());
    else if (name == QStringLiteral("close"))
        print(view->closeButton());
    else if (name == QStringLiteral("duration"))
        print(view->durationButton());
    else if (name == QStringLiteral("ai"))
        print(view->aiModeButton());
    else if (name == QStringLiteral("manual"))
        print(view->manualModeButton());
    else if (name == QStringLiteral("advanced"))
        print(view->advancedToggle());
    else if (name == QStringLiteral("dive"))
        print(view->diveButton());
    else if (name == QStringLiteral("search"))
        print(view->searchField());
    else if (name == QStringLiteral("approval-back") && approval)
        print(approval->backButton());
    else if (name == QStringLiteral("approval-dive") && approval)
        print(approval->diveButton());
    else if (name == QStringLiteral("allowed-row") && approval)
        print(row(approval, true, n));
    else if (name == QStringLiteral("blocked-row") && approval)
        print(row(approval, false, n));
    else if (name == QStringLiteral("saved-card")) {
        // Cards are counted in findChildren order, not sorted by position as rows are.
        const QList<QuickSavedSessionCard *> cards = view->findChildren<QuickSavedSessionCard *>();
        print(n >= 0 && n < cards.size() ? cards.at(n) : nullptr);
    } else
        reply(QStringLiteral("none"));
}

void state(HalvaneApp &app) {
    QWidget *window = app.delegate().quickStartWindow();
    QuickStartView *view = panelView(app);
    const auto &session = app.engine().currentSession();
    // Height 0 when there is no window.
    QString text = QStringLiteral("panel=%1 height=%2")
                       .arg(window && window->isVisible() ? "open" : "closed")
                       .arg(window ? window->height() : 0);
    // The panel fields appear only while the view exists, so the line is shorter otherwise.
    if (view) {
        QuickStartFlow &flow = view->flow();
        text += QStringLiteral(" approval=%1 analyzing=%2 mode=%3")
                    .arg(view->approvalView() ? 1 : 0)
                    .arg(flow.isAnalyzing() ? 1 : 0)
                    .arg(flow.useAI() ? "ai" : "manual");
    }
    if (session) {
        // Spaces in the session name become underscores so the line still splits on spaces ("Deep
        // Work" gives "Deep_Work"); the anchor comes last since it is printed as it is. blocked
        // counts the app blocker's current bundle IDs, not the mode's list.
        text += QStringLiteral(" session=%1 blocked=%2 domains=%3 anchor=%4")
                    .arg(QString(session->mode.name).replace(QLatin1Char(' '), QLatin1Char('_')))
                    .arg(app.engine().appBlocker().blockedBundleIDs().size())
                    .arg(session->mode.blockedDomains.size())
                    .arg(session->anchor);
    } else {
        text += QStringLiteral(" session=none");
    }
    reply(text);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    QApplication::setOrganizationName(QStringLiteral("Halvane"));
    QApplication::setDesktopFileName(QStringLiteral("halvane"));
    // Closing the panel must not end the program; it stops only on "quit" or when the event loop
    // is told to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    theme::installApplicationLook();

    // Log lines go to standard error: standard output carries only the answers.
    Log::setSink([](const QString &line) {
        std::fprintf(stderr, "%s\n", qPrintable(line));
        std::fflush(stderr);
    });
    HalvaneApp halvane;
    halvane.start();

    // Standard input is watched by the event loop, so commands run on the GUI thread between
    // events.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[1024];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        // End of input or a read error turns the notifier off so it stops firing on the dead
        // descriptor; the app keeps running.
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        // Several commands arriving in one read run in order; blank lines are skipped.
        const QStringList lines = QString::fromUtf8(buffer, n).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            // Everything after the first space, so arguments may hold further spaces.
            const QString rest = line.section(QLatin1Char(' '), 1);
            if (command == QStringLiteral("point")) {
                point(halvane, rest);
            } else if (command == QStringLiteral("state")) {
                state(halvane);
            } else if (command == QStringLiteral("signup")) {
                AuthManager &auth = halvane.auth();
                const QString email = rest.section(QLatin1Char(' '), 0, 0);
                const QString password = rest.section(QLatin1Char(' '), 1, 1);
                // The answer comes later from the callback, so other commands may answer before
                // it. Email and password are copied because the loop's locals are gone by then;
                // auth refers to the manager owned by halvane.
                auth.signUp(email, password, [&auth, email, password] {
                    if (auth.isAuthenticated()) {
                        reply(QStringLiteral("auth=yes"));
                        return;
                    }
                    // An account that exists already: sign in instead.
                    auth.signIn(email, password, [&auth] {
                        reply(auth.isAuthenticated() ? QStringLiteral("auth=yes") : QStringLiteral("auth=no"));
                    });
                });
            } else if (command == QStringLiteral("save")) {
                DiveMode mode;
                // A fresh id on each call.
                mode.id = QUuid::createUuid();
                // The name is all after the minutes: "save 45 Deep Work" gives 45 minutes and the
                // name "Deep Work".
                mode.name = rest.section(QLatin1Char(' '), 1);
                mode.icon = QStringLiteral("slider.horizontal.3");
                mode.tagline = QStringLiteral("Custom session");
                // A minutes value that is not a number gives 0.
                mode.durationMinutes = rest.section(QLatin1Char(' '), 0, 0).toLongLong();
                mode.tabLimit = 5;
                mode.depth = DepthLevel::abyss;
                mode.blockedAppBundleIDs = {QStringLiteral("slack"), QStringLiteral("discord")};
                mode.blockedDomains = {QStringLiteral("reddit.com"), QStringLiteral("youtube.com"),
                                       QStringLiteral("news.ycombinator.com")};
                mode.isCustom = true;
                // Prints whether the store accepted the new mode.
                reply(SavedSessionsStore::shared().append(mode) ? QStringLiteral("saved=yes")
                                                                : QStringLiteral("saved=no"));
            } else if (command == QStringLiteral("surface")) {
                halvane.engine().surface(true);
            } else if (command == QStringLiteral("quit")) {
                // Makes app.exec() return, ending main.
                QApplication::quit();
            }
        }
    });
    return app.exec();
}
